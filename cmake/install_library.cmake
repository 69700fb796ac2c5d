# The library's install: libhalvetor.so.0 and its links, libhalvetor.a, the
# header, a pkg-config file, a CMake package (find_package(halvetor) gives
# halvetor::halvetor, the shared library, and halvetor::halvetor_static)
# and the manual page of the C interface, with a link for each function.
#
# The shared library finds the tables from its own file, by the path from
# the libraries' directory to lib/halvetor/ (src/host/library_file_posix.cpp,
# built into it alone), so that an install into any prefix works. The
# static library, which has no file of its own once linked, finds them
# where it was told at build time (HALVETOR_INSTALLED_TABLES_DIR, the
# configured prefix's lib/halvetor/), as the shared library does where its
# file cannot be told. The Debian package puts them in /usr/lib/halvetor/
# whatever the configured prefix, so its libraries are built a second time
# with that place and without the file, unless the prefix is /usr already.

include(GNUInstallDirs)

# An absolute libdir lies at no fixed path from the tables: the shared
# library then keeps the directory told at build time.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH halvetor_tables_from_library /prefix/${CMAKE_INSTALL_LIBDIR}
       /prefix/${HALVETOR_PROGRAM_DIR})
  set(halvetor_library_file ${CMAKE_SOURCE_DIR}/src/host/library_file_posix.cpp)
  target_sources(halvetor_shared PRIVATE ${halvetor_library_file})
  target_include_directories(halvetor_shared PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_property(SOURCE ${halvetor_library_file} APPEND PROPERTY COMPILE_DEFINITIONS
               "HALVETOR_TABLES_FROM_LIBRARY=\"${halvetor_tables_from_library}/\"")
endif()

# The names the shared library exports, by version node, read from its
# version script, and the version that first shipped each node, from the
# record of the releases (src/library/released_symbols.txt; a node not
# released yet ships in the version of its name, HALVETOR_<version>): the
# symbols file and the manual's links follow them. HALVETOR_SYMBOL_NODES
# lists the nodes in order; HALVETOR_NODE_<node>_NAMES and _VERSION hold
# each one's names and version; HALVETOR_EXPORTED_FUNCTIONS all the names.
set(halvetor_exports_map ${CMAKE_SOURCE_DIR}/src/library/exports.map)
set(halvetor_released_symbols ${CMAKE_SOURCE_DIR}/src/library/released_symbols.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${halvetor_exports_map}
             ${halvetor_released_symbols})
file(READ ${halvetor_exports_map} halvetor_exports_text)
# Its semicolons would split CMake's lists.
string(REPLACE ";" " " halvetor_exports_text "${halvetor_exports_text}")
string(REGEX MATCHALL "[A-Za-z0-9_.]+ *{[^}]*}" halvetor_map_nodes "${halvetor_exports_text}")
if(NOT halvetor_map_nodes)
  message(FATAL_ERROR "${halvetor_exports_map}: no \"NODE { global: ... }\" to read the "
                      "exported names from")
endif()
file(STRINGS ${halvetor_released_symbols} halvetor_released_lines REGEX "^[A-Za-z0-9_.]+ [0-9.]+:")
set(HALVETOR_SYMBOL_NODES)
set(HALVETOR_EXPORTED_FUNCTIONS)
foreach(node_text ${halvetor_map_nodes})
  string(REGEX MATCH "^([A-Za-z0-9_.]+) *{[^}]*global:([^}]*)" _ "${node_text}")
  set(node ${CMAKE_MATCH_1})
  string(REGEX REPLACE "local:.*" "" names "${CMAKE_MATCH_2}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${names}")
  string(REGEX REPLACE "^HALVETOR_" "" version ${node})
  foreach(line ${halvetor_released_lines})
    if(line MATCHES "^${node} ([0-9.]+):")
      set(version ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(APPEND HALVETOR_SYMBOL_NODES ${node})
  set(HALVETOR_NODE_${node}_NAMES ${names})
  set(HALVETOR_NODE_${node}_VERSION ${version})
  list(APPEND HALVETOR_EXPORTED_FUNCTIONS ${names})
endforeach()

# What libhalvetor.a needs besides itself when linked by a C compiler: the
# libraries the C++ compiler links into every program but a C compiler does
# not (stdc++ and m with g++; a C compiler links libc and its own runtime,
# libgcc, itself), and the threads library only where the library's code
# links it. halvetor.pc gives them as Libs.private, the CMake package as the
# static target's link interface.
set(halvetor_c_driver_libraries c gcc gcc_s gcc_eh)
set(HALVETOR_STATIC_RUNTIME)
foreach(library ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
  if(NOT library IN_LIST halvetor_c_driver_libraries)
    list(APPEND HALVETOR_STATIC_RUNTIME ${library})
  endif()
endforeach()
list(REMOVE_DUPLICATES HALVETOR_STATIC_RUNTIME)
set(halvetor_libs_private)
foreach(library ${HALVETOR_STATIC_RUNTIME})
  if(library MATCHES "^-" OR IS_ABSOLUTE "${library}")
    list(APPEND halvetor_libs_private ${library})
  else()
    list(APPEND halvetor_libs_private -l${library})
  endif()
endforeach()
set(HALVETOR_CONFIG_DEPENDENCIES "")
foreach(target halvetor_engine halvetor_static)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links AND "Threads::Threads" IN_LIST links AND NOT HALVETOR_CONFIG_DEPENDENCIES)
    list(PREPEND halvetor_libs_private -pthread)
    list(APPEND HALVETOR_STATIC_RUNTIME Threads::Threads)
    set(HALVETOR_CONFIG_DEPENDENCIES "find_dependency(Threads)")
  endif()
endforeach()
list(JOIN halvetor_libs_private " " HALVETOR_LIBS_PRIVATE)

set_target_properties(halvetor_shared PROPERTIES EXPORT_NAME halvetor)
set_target_properties(halvetor_static PROPERTIES EXPORT_NAME halvetor_static)

# The manual page of the interface, compressed, and a link to it for each
# function, so that man halvetor_convert finds it.
halvetor_gzip(${CMAKE_SOURCE_DIR}/doc/halvetor.3 ${CMAKE_BINARY_DIR}/halvetor.3.gz)
add_custom_target(halvetor_library_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/halvetor.3.gz)
set(halvetor_manual_links ${CMAKE_BINARY_DIR}/install_links/man3)
file(MAKE_DIRECTORY ${halvetor_manual_links})
set(HALVETOR_MANUAL_LINKS)
foreach(function ${HALVETOR_EXPORTED_FUNCTIONS})
  file(CREATE_LINK halvetor.3.gz ${halvetor_manual_links}/${function}.3.gz SYMBOLIC)
  list(APPEND HALVETOR_MANUAL_LINKS ${halvetor_manual_links}/${function}.3.gz)
endforeach()

# halvetor_install_library(SHARED <target> STATIC <target> LIBDIR <dir>
#                          EXPORT <set> RUNTIME_COMPONENT <c> DEVELOPMENT_COMPONENT <c>
#                          [EXCLUDE_FROM_ALL])
# Installs one build of the library: the shared library (its .so link in
# the development component), the static one, the header, halvetor.pc and
# the CMake package under LIBDIR, and the manual page.
function(halvetor_install_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "EXCLUDE_FROM_ALL"
    "SHARED;STATIC;LIBDIR;EXPORT;RUNTIME_COMPONENT;DEVELOPMENT_COMPONENT" "")
  set(exclude)
  if(arg_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  set(runtime COMPONENT ${arg_RUNTIME_COMPONENT} ${exclude})
  set(development COMPONENT ${arg_DEVELOPMENT_COMPONENT} ${exclude})
  install(TARGETS ${arg_SHARED} EXPORT ${arg_EXPORT}
    LIBRARY DESTINATION ${arg_LIBDIR} ${runtime} NAMELINK_SKIP)
  install(TARGETS ${arg_SHARED} EXPORT ${arg_EXPORT}
    LIBRARY DESTINATION ${arg_LIBDIR} ${development} NAMELINK_ONLY)
  install(TARGETS ${arg_STATIC} EXPORT ${arg_EXPORT}
    ARCHIVE DESTINATION ${arg_LIBDIR} ${development})
  # A stripping install (cpack's, cmake --install --strip) also drops the
  # compilers' .comment sections, and the static library's debugging
  # sections, as Debian's own packaging does.
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${arg_LIBDIR}")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
        \"${installed}/$<TARGET_FILE_NAME:${arg_SHARED}>\")
    endif()" ${runtime})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
        --enable-deterministic-archives \"${installed}/$<TARGET_FILE_NAME:${arg_STATIC}>\")
    endif()" ${development})
  install(FILES ${CMAKE_SOURCE_DIR}/include/halvetor.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${development})
  install(FILES ${CMAKE_BINARY_DIR}/halvetor.3.gz ${HALVETOR_MANUAL_LINKS}
          DESTINATION share/man/man3 ${development})

  # halvetor.pc names the prefix it is installed into, which cmake
  # --install --prefix and cpack choose only then: the file is made from
  # its template when it is installed.
  set(HALVETOR_PC_LIBDIR ${arg_LIBDIR})
  set(HALVETOR_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  set(HALVETOR_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
  set(stage ${CMAKE_BINARY_DIR}/install_time/${arg_EXPORT})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/halvetor.pc.in ${stage}/halvetor.pc.in @ONLY)
  install(CODE "
    configure_file(\"${stage}/halvetor.pc.in\" \"${stage}/halvetor.pc\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${arg_LIBDIR}/pkgconfig\" TYPE FILE
         FILES \"${stage}/halvetor.pc\")" ${development})

  set(cmake_dir ${arg_LIBDIR}/cmake/halvetor)
  install(EXPORT ${arg_EXPORT} NAMESPACE halvetor:: FILE halvetorTargets.cmake
          DESTINATION ${cmake_dir} ${development})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/halvetorConfig.cmake.in
                 ${stage}/halvetorConfig.cmake @ONLY)
  include(CMakePackageConfigHelpers)
  # 0.x keeps its soname libhalvetor.so.0, so any 0.x at least the one asked for will do.
  write_basic_package_version_file(${stage}/halvetorConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${stage}/halvetorConfig.cmake ${stage}/halvetorConfigVersion.cmake
          DESTINATION ${cmake_dir} ${development})
endfunction()

halvetor_install_library(SHARED halvetor_shared STATIC halvetor_static
  LIBDIR ${CMAKE_INSTALL_LIBDIR} EXPORT halvetor_targets
  RUNTIME_COMPONENT library DEVELOPMENT_COMPONENT development)

# halvetor_library_copy(<suffix> <tables dir>): halvetor_engine<suffix>,
# halvetor_shared<suffix> and halvetor_static<suffix>, the library built
# again from the same sources with the same settings, but with another
# installed table directory. The file that is given the directory
# (HALVETOR_INSTALLED_TABLES_DIR among its source properties) is compiled
# through a file of the build tree that includes it, whose properties are
# its own.
function(halvetor_library_copy suffix tables_dir)
  set(copy_dir ${CMAKE_BINARY_DIR}/library${suffix})
  get_target_property(sources halvetor_engine SOURCES)
  set(copied_sources)
  set(redirected FALSE)
  foreach(source ${sources})
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    if(definitions AND definitions MATCHES "HALVETOR_INSTALLED_TABLES_DIR=")
      get_filename_component(absolute ${source} ABSOLUTE)
      get_filename_component(name ${source} NAME)
      set(wrapper ${copy_dir}/${name})
      file(WRITE ${wrapper}.in "#include \"${absolute}\"\n")
      configure_file(${wrapper}.in ${wrapper} COPYONLY)
      list(FILTER definitions EXCLUDE REGEX "^HALVETOR_INSTALLED_TABLES_DIR=")
      list(APPEND definitions "HALVETOR_INSTALLED_TABLES_DIR=\"${tables_dir}\"")
      get_source_file_property(options ${source} COMPILE_OPTIONS)
      set_source_files_properties(${wrapper} PROPERTIES COMPILE_DEFINITIONS "${definitions}")
      if(options)
        set_source_files_properties(${wrapper} PROPERTIES COMPILE_OPTIONS "${options}")
      endif()
      list(APPEND copied_sources ${wrapper})
      set(redirected TRUE)
    else()
      list(APPEND copied_sources ${source})
    endif()
  endforeach()
  if(NOT redirected)
    message(FATAL_ERROR "No source of halvetor_engine takes HALVETOR_INSTALLED_TABLES_DIR: "
                        "the package's library would not find its tables")
  endif()
  add_library(halvetor_engine${suffix} OBJECT ${copied_sources})
  add_library(halvetor_shared${suffix} SHARED $<TARGET_OBJECTS:halvetor_engine${suffix}>)
  add_library(halvetor_static${suffix} STATIC $<TARGET_OBJECTS:halvetor_engine${suffix}>)
  foreach(pair "halvetor_engine;COMPILE_DEFINITIONS;COMPILE_OPTIONS;COMPILE_FEATURES;INCLUDE_DIRECTORIES;LINK_LIBRARIES;POSITION_INDEPENDENT_CODE;C_VISIBILITY_PRESET;CXX_VISIBILITY_PRESET;VISIBILITY_INLINES_HIDDEN"
               "halvetor_shared;OUTPUT_NAME;VERSION;SOVERSION;LINK_OPTIONS;LINK_DEPENDS;LINK_LIBRARIES;INTERFACE_INCLUDE_DIRECTORIES;INTERFACE_LINK_LIBRARIES;INTERFACE_COMPILE_DEFINITIONS;EXPORT_NAME"
               "halvetor_static;OUTPUT_NAME;LINK_LIBRARIES;INTERFACE_INCLUDE_DIRECTORIES;INTERFACE_LINK_LIBRARIES;INTERFACE_COMPILE_DEFINITIONS;EXPORT_NAME")
    list(POP_FRONT pair original)
    string(REGEX REPLACE "^(halvetor_[a-z]+)$" "\\1${suffix}" copy ${original})
    foreach(property ${pair})
      get_target_property(value ${original} ${property})
      if(NOT value STREQUAL "value-NOTFOUND")
        set_property(TARGET ${copy} PROPERTY ${property} "${value}")
      endif()
    endforeach()
  endforeach()
  # Beside the first build's files of the same names.
  set_target_properties(halvetor_shared${suffix} halvetor_static${suffix} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${copy_dir} ARCHIVE_OUTPUT_DIRECTORY ${copy_dir})
endfunction()
