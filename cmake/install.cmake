# Install layout and Debian package; Windows has its own
# (cmake/install_windows.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install_windows.cmake)
  return()
endif()

#
# The program looks for its translation files in its own directory, so the
# program and the six files go together into lib/halvetor; bin/halvetor is a
# relative symlink to it (the program resolves its real path, so the link
# finds the files), which keeps the tree relocatable into any prefix.

set(HALVETOR_PROGRAM_DIR lib/halvetor)

install(TARGETS halvetor RUNTIME DESTINATION ${HALVETOR_PROGRAM_DIR})
# HALVETOR_TABLES: data/*.cod, globbed where the build copies them.
install(FILES ${HALVETOR_TABLES} DESTINATION ${HALVETOR_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/halvetor.1 DESTINATION share/man/man1)

# The link is made in the build tree and installed as it is (file(INSTALL)
# keeps symlinks), so cmake --install and cpack both get the same relative link.
set(HALVETOR_LINK_DIR ${CMAKE_BINARY_DIR}/install_links)
file(MAKE_DIRECTORY ${HALVETOR_LINK_DIR})
file(CREATE_LINK ../${HALVETOR_PROGRAM_DIR}/halvetor ${HALVETOR_LINK_DIR}/halvetor SYMBOLIC)
install(FILES ${HALVETOR_LINK_DIR}/halvetor DESTINATION bin)

set(CPACK_PACKAGE_NAME halvetor)
set(CPACK_PACKAGE_VENDOR "halvetor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Converts text between GB 2312, Big5, JIS EUC and IBM 555")
set(CPACK_PACKAGE_DESCRIPTION
    "halvetor is a filter that converts Chinese and Japanese text between the\ndouble-byte codings GB 2312 (EUC-CN), Big5, JIS X 0208 in EUC and IBM 555,\nwriting a chosen substitute for characters without an equivalent.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "halvetor maintainers")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The processor the program is built for, which in a cross build is not the
# build machine's (cmake/target_host.cmake).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HALVETOR_DEB_ARCHITECTURE})
# The program is linked statically and needs no other package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Only the program's own files: the tests install nothing, but GoogleTest's
# imported targets must not drag anything in either.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};halvetor;ALL;/")
include(CPack)
