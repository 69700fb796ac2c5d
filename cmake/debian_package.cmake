# The Debian package made by cpack -G DEB, in the layout of install.cmake
# under /usr, with what Debian's policy asks of a package: a changelog and a
# machine-readable copyright file in /usr/share/doc/halvetor, a compressed
# manual page (install.cmake), a stripped program, and lintian overrides that
# give the reasons for what is meant so.

set(HALVETOR_MAINTAINER "Halvetor Maintainers <maintainers@halvetor.invalid>" CACHE STRING
    "The package's Maintainer field, \"Name <address>\"; the default's address is a placeholder")

set(HALVETOR_DOC_DIR share/doc/halvetor)
set(HALVETOR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(HALVETOR_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package_files)
file(MAKE_DIRECTORY ${HALVETOR_PACKAGE_FILES})

halvetor_gzip(${HALVETOR_PACKAGING_DIR}/changelog ${HALVETOR_PACKAGE_FILES}/changelog.gz)
add_custom_target(halvetor_package_files ALL DEPENDS ${HALVETOR_PACKAGE_FILES}/changelog.gz)

# A licence text as the copyright format wants it: each line indented by a
# space, an empty line written as " .", no tabs and no trailing blanks.
function(halvetor_copyright_licence file first_line out_var)
  file(READ ${file} text)
  string(FIND "${text}" "${first_line}" start)
  if(start LESS 0)
    message(FATAL_ERROR "${file}: no line \"${first_line}\"")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  string(REPLACE "\t" "        " text "${text}")
  string(REGEX REPLACE "[ ]+\n" "\n" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(HALVETOR_EXTRACTS ${CMAKE_SOURCE_DIR}/tools/extracts)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${HALVETOR_EXTRACTS}/LICENSE.unicode-data.txt ${HALVETOR_EXTRACTS}/LICENSE.python.txt
             ${HALVETOR_EXTRACTS}/LICENSE.jieba.txt)
halvetor_copyright_licence(${HALVETOR_EXTRACTS}/LICENSE.unicode-data.txt
                           "UNICODE, INC. LICENSE AGREEMENT" UNICODE_LICENCE)
halvetor_copyright_licence(${HALVETOR_EXTRACTS}/LICENSE.python.txt
                           "A. HISTORY OF THE SOFTWARE" PYTHON_LICENCE)
# jieba's text comes in the copyright format already: its Expat paragraph.
file(READ ${HALVETOR_EXTRACTS}/LICENSE.jieba.txt jieba_copyright)
string(REGEX MATCH "\nLicense: Expat\n( [^\n]*\n)+" EXPAT_LICENCE "${jieba_copyright}")
if(NOT EXPAT_LICENCE)
  message(FATAL_ERROR "${HALVETOR_EXTRACTS}/LICENSE.jieba.txt: no Expat licence paragraph")
endif()
string(REGEX REPLACE "^\nLicense: Expat\n" "" EXPAT_LICENCE "${EXPAT_LICENCE}")
string(REGEX REPLACE "\n$" "" EXPAT_LICENCE "${EXPAT_LICENCE}")
configure_file(${HALVETOR_PACKAGING_DIR}/copyright.in ${HALVETOR_PACKAGE_FILES}/copyright @ONLY)

install(FILES ${HALVETOR_PACKAGE_FILES}/changelog.gz ${HALVETOR_PACKAGE_FILES}/copyright
        DESTINATION ${HALVETOR_DOC_DIR})
# The lintian overrides speak of the package only: a plain cmake --install
# leaves them out, the package takes them as a component of its own.
install(FILES ${HALVETOR_PACKAGING_DIR}/lintian-overrides
        DESTINATION share/lintian/overrides RENAME halvetor
        COMPONENT debian_package EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME halvetor)
set(CPACK_PACKAGE_VENDOR "halvetor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Converts text between GB 2312, Big5, JIS EUC and IBM 555")
set(CPACK_PACKAGE_DESCRIPTION
    "halvetor is a filter that converts Chinese and Japanese text between the\ndouble-byte codings GB 2312 (EUC-CN), Big5, JIS X 0208 in EUC and IBM 555,\nwriting a chosen substitute for characters without an equivalent.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${HALVETOR_PACKAGE_PREFIX})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HALVETOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The processor the program is built for, which in a cross build is not the
# build machine's (cmake/target_host.cmake).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HALVETOR_DEB_ARCHITECTURE})
# cpack strips the program (install(TARGETS) strips where CMAKE_INSTALL_DO_STRIP
# is set); the compilers' .comment section goes too, as Debian's own
# packaging does it.
set(CPACK_STRIP_FILES ON)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HALVETOR_PROGRAM_DIR}/$<TARGET_FILE_NAME:halvetor>\")
  endif()")
# The program is linked statically and needs no other package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Only the program's own files and the package's lintian overrides: the
# tests install nothing, but GoogleTest's imported targets must not drag
# anything in either.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};halvetor;ALL;/;${CMAKE_BINARY_DIR};halvetor;debian_package;/")
include(CPack)
