# Install layout and zip for Windows: halvetor.exe and its six translation
# files in one folder (the program looks for them in its own directory, and
# Windows users copy folders, not links), with the README, the licence texts
# and the manual as plain text beside them.

install(TARGETS halvetor RUNTIME DESTINATION .)
# HALVETOR_TABLES: data/*.cod and data/*.wrd, globbed where the build copies them.
install(FILES ${HALVETOR_TABLES} DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
file(GLOB halvetor_licences ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/tools/extracts/LICENSE.*.txt)
install(FILES ${halvetor_licences} DESTINATION licences)

# The manual page as text, for a host without man.
find_program(HALVETOR_GROFF groff)
if(HALVETOR_GROFF)
  set(halvetor_manual_text ${CMAKE_BINARY_DIR}/halvetor.txt)
  add_custom_command(OUTPUT ${halvetor_manual_text}
    COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
            ${HALVETOR_GROFF} -man -Tutf8 -P-cbou ${CMAKE_SOURCE_DIR}/doc/halvetor.1
            > ${halvetor_manual_text}
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/halvetor.1)
  add_custom_target(manual_text ALL DEPENDS ${halvetor_manual_text})
  install(FILES ${halvetor_manual_text} DESTINATION .)
else()
  message(WARNING "No groff: the Windows zip gets no plain-text manual (apt-get install groff-base)")
endif()

set(CPACK_PACKAGE_NAME halvetor)
set(CPACK_PACKAGE_VENDOR "halvetor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME halvetor-${PROJECT_VERSION}-windows-x86_64)
# Only the program's own files, none of GoogleTest's.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};halvetor;ALL;/")
include(CPack)
