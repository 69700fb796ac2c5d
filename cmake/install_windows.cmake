# Install layout and zip for Windows: halvetor.exe, halvetor.dll and the
# translation files in one folder (the program and the DLL look for them in
# their own folder, and Windows users copy folders, not links), with the
# README, the licence texts and the manuals as plain text beside them; the
# header in include/, the DLL's import library (libhalvetor.dll.a) and the
# static library (libhalvetor_static.a) in lib/.

install(TARGETS halvetor RUNTIME DESTINATION .)
# HALVETOR_TABLES: data/*.cod and data/*.wrd, globbed where the build copies them.
install(FILES ${HALVETOR_TABLES} DESTINATION .)
# The DLL is halvetor.dll, as Windows names its libraries; like the
# program it is linked statically with the C++ runtime
# (HALVETOR_STATIC is EVERYTHING), so it needs no DLL beyond Windows' own.
set_target_properties(halvetor_shared PROPERTIES PREFIX "")
install(TARGETS halvetor_shared RUNTIME DESTINATION . ARCHIVE DESTINATION lib)
install(TARGETS halvetor_static ARCHIVE DESTINATION lib)
install(FILES ${CMAKE_SOURCE_DIR}/include/halvetor.h DESTINATION include)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
# The single-file web page beside the program.
set(HALVETOR_WEB_PAGE_DESTINATION .)
include(${CMAKE_CURRENT_LIST_DIR}/web_page.cmake)
file(GLOB halvetor_licences ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/tools/extracts/LICENSE.*.txt)
install(FILES ${halvetor_licences} DESTINATION licences)

# The manual pages as text, for a host without man: the program's
# halvetor.txt, the library's halvetor_library.txt.
find_program(HALVETOR_GROFF groff)
if(HALVETOR_GROFF)
  set(halvetor_manual_texts)
  foreach(page "halvetor.1|halvetor.txt" "halvetor.3|halvetor_library.txt")
    string(REPLACE "|" ";" page "${page}")
    list(GET page 0 source)
    list(GET page 1 text)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${text}
      COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
              ${HALVETOR_GROFF} -man -Tutf8 -P-cbou ${CMAKE_SOURCE_DIR}/doc/${source}
              > ${CMAKE_BINARY_DIR}/${text}
      DEPENDS ${CMAKE_SOURCE_DIR}/doc/${source})
    list(APPEND halvetor_manual_texts ${CMAKE_BINARY_DIR}/${text})
  endforeach()
  add_custom_target(manual_text ALL DEPENDS ${halvetor_manual_texts})
  install(FILES ${halvetor_manual_texts} DESTINATION .)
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
