# The Debian packages made by cpack -G DEB, in the layout of install.cmake
# under /usr, one for each component of the install:
#   halvetor          the program, its manual page and completion
#   halvetor-data     the translation files and word files in
#                     /usr/lib/halvetor, which the program and the library
#                     both read (Architecture: all)
#   libhalvetor0      libhalvetor.so.0, with its symbols and shlibs files
#   libhalvetor-dev   the .so link, libhalvetor.a, the header, halvetor.pc,
#                     the CMake package and the manual page halvetor.3
# The tables have a package of their own because both the program and the
# library need them, and a library package must hold nothing that a later
# libhalvetor1 would also hold. Each package has what Debian's policy asks:
# a changelog and a machine-readable copyright file in its
# /usr/share/doc/<package>, compressed manual pages, stripped files, and
# lintian overrides that give the reasons for what is meant so.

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

# What a plain cmake --install puts too: the program's changelog and copyright.
install(FILES ${HALVETOR_PACKAGE_FILES}/changelog.gz ${HALVETOR_PACKAGE_FILES}/copyright
        DESTINATION ${HALVETOR_DOC_DIR} COMPONENT program)

# The packages: "group|package|its components". The components named
# <group>_package hold what only the package has (the other packages'
# changelog and copyright, the lintian overrides, the package's own build of
# the libraries); a plain cmake --install leaves them out.
set(HALVETOR_DEB_PACKAGES
  "program|halvetor|program program_package"
  "data|halvetor-data|tables data_package"
  "library|libhalvetor0|library_package"
  "development|libhalvetor-dev|development_package")
set(CPACK_COMPONENTS_ALL)
foreach(entry ${HALVETOR_DEB_PACKAGES})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 group)
  list(GET fields 1 name)
  list(GET fields 2 components)
  string(TOUPPER ${group} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${name})
  set(CPACK_DEBIAN_${upper}_FILE_NAME DEB-DEFAULT)
  string(REPLACE " " ";" components "${components}")
  foreach(component ${components})
    string(TOUPPER ${component} upper_component)
    set(CPACK_COMPONENT_${upper_component}_GROUP ${group})
    list(APPEND CPACK_COMPONENTS_ALL ${component})
  endforeach()
  if(NOT name STREQUAL "halvetor")
    install(FILES ${HALVETOR_PACKAGE_FILES}/changelog.gz ${HALVETOR_PACKAGE_FILES}/copyright
            DESTINATION share/doc/${name} COMPONENT ${group}_package EXCLUDE_FROM_ALL)
  endif()
  # A package's overrides, and those that another file of cmake/ gives for
  # what only some builds put in the package (HALVETOR_MORE_LINTIAN_OVERRIDES_<group>,
  # set before this file is included: cmake/web_page.cmake), since an
  # override that matches nothing is itself reported.
  set(overrides ${HALVETOR_PACKAGING_DIR}/lintian-overrides/${name})
  if(DEFINED HALVETOR_MORE_LINTIAN_OVERRIDES_${group})
    set(text "")
    if(EXISTS ${overrides})
      file(READ ${overrides} text)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${overrides})
    endif()
    set(overrides ${HALVETOR_PACKAGE_FILES}/${name}.lintian-overrides)
    file(WRITE ${overrides} "${text}${HALVETOR_MORE_LINTIAN_OVERRIDES_${group}}")
  endif()
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION share/lintian/overrides RENAME ${name}
            COMPONENT ${group}_package EXCLUDE_FROM_ALL)
  endif()
endforeach()

# The package's libraries look for the tables in /usr/lib/halvetor, where
# halvetor-data puts them, and lie in Debian's directory for the target's
# libraries (/usr/lib/<triplet>).
set(halvetor_package_libdir lib)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(halvetor_package_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(halvetor_package_tables_dir ${HALVETOR_PACKAGE_PREFIX}/${HALVETOR_PROGRAM_DIR}/)
# They are built apart from the plain install's, as Debian builds its
# libraries: hardened (read-only relocations bound at start-up, fortified
# string and memory functions).
halvetor_library_copy(_package ${halvetor_package_tables_dir})
target_compile_definitions(halvetor_engine_package PRIVATE _FORTIFY_SOURCE=2)
target_link_options(halvetor_shared_package PRIVATE -Wl,-z,relro -Wl,-z,now)
halvetor_install_library(SHARED halvetor_shared_package STATIC halvetor_static_package
  LIBDIR ${halvetor_package_libdir} EXPORT halvetor_package_targets
  RUNTIME_COMPONENT library_package DEVELOPMENT_COMPONENT development_package
  EXCLUDE_FROM_ALL)

# libhalvetor0's symbols file, from the version script: each function of
# the interface at its version node, and each node's own name, with the
# version that first shipped the node. dpkg-shlibdeps reads it to give a
# program the version it needs: the latest of the names it uses.
set(halvetor_symbols "libhalvetor.so.0 libhalvetor0 #MINVER#\n* Build-Depends-Package: libhalvetor-dev\n")
set(halvetor_symbol_lines)
foreach(node ${HALVETOR_SYMBOL_NODES})
  foreach(name ${node} ${HALVETOR_NODE_${node}_NAMES})
    list(APPEND halvetor_symbol_lines " ${name}@${node} ${HALVETOR_NODE_${node}_VERSION}")
  endforeach()
endforeach()
list(SORT halvetor_symbol_lines)
foreach(line ${halvetor_symbol_lines})
  string(APPEND halvetor_symbols "${line}\n")
endforeach()
file(WRITE ${HALVETOR_PACKAGE_FILES}/symbols "${halvetor_symbols}")
# ldconfig is run by dpkg's trigger, not by maintainer scripts of the package.
file(WRITE ${HALVETOR_PACKAGE_FILES}/triggers "activate-noawait ldconfig\n")

set(CPACK_PACKAGE_NAME halvetor)
set(CPACK_PACKAGE_VENDOR "halvetor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description, its summary as the first line (cpack would
# put a summary set for all before each of them).
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "Converts text between GB 2312, Big5, JIS EUC and IBM 555\nhalvetor is a filter that converts Chinese and Japanese text between the\ndouble-byte codings GB 2312 (EUC-CN), Big5, JIS X 0208 in EUC and IBM 555,\nwriting a chosen substitute for characters without an equivalent.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${HALVETOR_PACKAGE_PREFIX})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_PACKAGE_SOURCE halvetor)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HALVETOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The processor the program is built for, which in a cross build is not the
# build machine's (cmake/target_host.cmake).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HALVETOR_DEB_ARCHITECTURE})
set(halvetor_same_version "(= ${PROJECT_VERSION})")

# halvetor: the program is linked statically and needs only its tables.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "halvetor-data ${halvetor_same_version}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS OFF)

set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION
    "Translation tables and word files of halvetor\nThe tables by which halvetor and libhalvetor convert text between GB 2312,\nBig5, JIS X 0208 in EUC and IBM 555, character by character and by words.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "Library converting text between GB 2312, Big5, JIS EUC and IBM 555\nlibhalvetor converts Chinese and Japanese text between the double-byte\ncodings GB 2312 (EUC-CN), Big5, JIS X 0208 in EUC and IBM 555 in memory,\npiece by piece, with the bytes the halvetor program writes.")
# Its Depends: the tables, and the libraries it is linked with, which
# dpkg-shlibdeps names from their shlibs files when cpack runs
# (packaging/package_depends.cmake). cpack's own shlibdeps and shlibs stay
# off, for with them it would also write maintainer scripts that call
# ldconfig, which the triggers file does instead.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "halvetor-data ${halvetor_same_version}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
# A cross build's library needs the target's libraries, which lie where its
# compiler finds them, and dpkg-shlibdeps is told the target's architecture.
set(halvetor_shlibdeps_architecture)
set(halvetor_shlibdeps_dirs)
if(CMAKE_CROSSCOMPILING)
  set(halvetor_shlibdeps_architecture ${HALVETOR_DEB_ARCHITECTURE})
  set(halvetor_shlibdeps_dirs ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
endif()
file(GENERATE OUTPUT ${HALVETOR_PACKAGE_FILES}/package_depends.cmake CONTENT "
set(HALVETOR_SHLIBDEPS_LIBRARY \"$<TARGET_FILE:halvetor_shared_package>\")
set(HALVETOR_SHLIBDEPS_WORK \"${HALVETOR_PACKAGE_FILES}/shlibdeps\")
set(HALVETOR_SHLIBDEPS_ARCHITECTURE \"${halvetor_shlibdeps_architecture}\")
set(HALVETOR_SHLIBDEPS_DIRS \"${halvetor_shlibdeps_dirs}\")
include(\"${HALVETOR_PACKAGING_DIR}/package_depends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${HALVETOR_PACKAGE_FILES}/package_depends.cmake)
file(WRITE ${HALVETOR_PACKAGE_FILES}/shlibs
     "libhalvetor 0 libhalvetor0 (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${HALVETOR_PACKAGE_FILES}/shlibs
    ${HALVETOR_PACKAGE_FILES}/symbols ${HALVETOR_PACKAGE_FILES}/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Development files of libhalvetor\nThe header halvetor.h, the static library, the pkg-config file, the CMake\npackage and the manual page halvetor(3) of libhalvetor, which converts text\nbetween GB 2312, Big5, JIS EUC and IBM 555.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libhalvetor0 ${halvetor_same_version}")

# cpack strips the program and the libraries (install(TARGETS) strips
# where CMAKE_INSTALL_DO_STRIP is set); the compilers' .comment section goes
# too, as Debian's own packaging does it (for the libraries:
# cmake/install_library.cmake).
set(CPACK_STRIP_FILES ON)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HALVETOR_PROGRAM_DIR}/$<TARGET_FILE_NAME:halvetor>\")
  endif()" COMPONENT program)
include(CPack)
