# Install layout and Debian package; Windows has its own
# (cmake/install_windows.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install_windows.cmake)
  return()
endif()

# The program looks for its translation files in its own directory, so the
# program and the six files go together into lib/halvetor; bin/halvetor is a
# relative symlink to it (the program resolves its real path, so the link
# finds the files), which keeps the tree relocatable into any prefix.

# HALVETOR_PROGRAM_DIR: lib/halvetor, set in CMakeLists.txt, where the
# program learns it too.

# halvetor_gzip(<source> <output>): gzip -9n at build time; -n leaves out the
# name and time, so the package's bytes do not depend on when it was built.
function(halvetor_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake VERBATIM)
endfunction()

# The install's components: the program with its manual and completion
# (program), the tables that the program and the library read (tables), the
# shared library (library) and what building with it needs (development).
# cmake --install puts all four; the Debian packages take one each
# (cmake/debian_package.cmake).
install(TARGETS halvetor RUNTIME DESTINATION ${HALVETOR_PROGRAM_DIR} COMPONENT program)
# HALVETOR_TABLES: data/*.cod and data/*.wrd, globbed where the build copies them.
install(FILES ${HALVETOR_TABLES} DESTINATION ${HALVETOR_PROGRAM_DIR} COMPONENT tables)
# The manual page compressed, as man finds it and Debian wants it.
halvetor_gzip(${CMAKE_SOURCE_DIR}/doc/halvetor.1 ${CMAKE_BINARY_DIR}/halvetor.1.gz)
add_custom_target(halvetor_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/halvetor.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/halvetor.1.gz DESTINATION share/man/man1 COMPONENT program)
# Bash completion, found by name when the word halvetor is completed.
install(FILES ${CMAKE_SOURCE_DIR}/completion/halvetor.bash
        DESTINATION share/bash-completion/completions RENAME halvetor COMPONENT program)

# The link is made in the build tree and installed as it is (file(INSTALL)
# keeps symlinks), so cmake --install and cpack both get the same relative link.
set(HALVETOR_LINK_DIR ${CMAKE_BINARY_DIR}/install_links)
file(MAKE_DIRECTORY ${HALVETOR_LINK_DIR})
file(CREATE_LINK ../${HALVETOR_PROGRAM_DIR}/halvetor ${HALVETOR_LINK_DIR}/halvetor SYMBOLIC)
install(FILES ${HALVETOR_LINK_DIR}/halvetor DESTINATION bin COMPONENT program)

include(cmake/install_library.cmake)

# The single-file web page, in /usr/share/halvetor of the package.
set(HALVETOR_WEB_PAGE_DESTINATION share/halvetor)
include(cmake/web_page.cmake)

include(cmake/debian_package.cmake)
