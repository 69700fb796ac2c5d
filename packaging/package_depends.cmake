# Read by cpack (CPACK_PROJECT_CONFIG_FILE, through the build tree's
# package_files/package_depends.cmake, which sets HALVETOR_SHLIBDEPS_LIBRARY,
# HALVETOR_SHLIBDEPS_WORK and, for a cross build, the target's Debian
# architecture HALVETOR_SHLIBDEPS_ARCHITECTURE and the directories of its
# libraries HALVETOR_SHLIBDEPS_DIRS): libhalvetor0's Depends, the tables'
# package and what dpkg-shlibdeps names for the libraries that
# libhalvetor.so.0 needs. For another machine's library the cross
# toolchain's shlibs and symbols files name their packages with the
# architecture (libc6:arm64, libgcc-s1-arm64-cross), which the package, of
# that architecture itself, leaves out.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# cpack says "the package will have no dependencies" for the one package
# that has none, halvetor-data, without naming it, so that it reads as
# said of all four. Its status lines are left out: its messages that matter
# (warnings, errors) still show, and so do the packages it made.
set(CMAKE_MESSAGE_LOG_LEVEL NOTICE)
find_program(HALVETOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT HALVETOR_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "libhalvetor0's dependencies need dpkg-shlibdeps (sudo apt-get install dpkg-dev)")
endif()
# dpkg-shlibdeps wants a debian/control beside it.
file(MAKE_DIRECTORY ${HALVETOR_SHLIBDEPS_WORK}/debian)
file(WRITE ${HALVETOR_SHLIBDEPS_WORK}/debian/control
     "Source: halvetor\n\nPackage: libhalvetor0\nArchitecture: any\n")
set(search)
foreach(dir ${HALVETOR_SHLIBDEPS_DIRS})
  list(APPEND search -l${dir})
endforeach()
set(environment)
if(HALVETOR_SHLIBDEPS_ARCHITECTURE)
  set(environment DEB_HOST_ARCH=${HALVETOR_SHLIBDEPS_ARCHITECTURE})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
                        ${HALVETOR_DPKG_SHLIBDEPS} ${search} -O -e${HALVETOR_SHLIBDEPS_LIBRARY}
  WORKING_DIRECTORY ${HALVETOR_SHLIBDEPS_WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps ${HALVETOR_SHLIBDEPS_LIBRARY}: ${status}\n${output}${errors}")
endif()
if(output MATCHES "shlibs:Depends=([^\n]+)")
  string(REGEX REPLACE ":[a-z0-9]+( |,|$)" "\\1" depends "${CMAKE_MATCH_1}")
  if(HALVETOR_SHLIBDEPS_ARCHITECTURE)
    string(REPLACE "-${HALVETOR_SHLIBDEPS_ARCHITECTURE}-cross" "" depends "${depends}")
  endif()
  string(PREPEND CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${depends}, ")
endif()
