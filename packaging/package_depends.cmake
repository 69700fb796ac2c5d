# Read by cpack (CPACK_PROJECT_CONFIG_FILE, through the build tree's
# package_files/package_depends.cmake, which sets HALVETOR_SHLIBDEPS_LIBRARY
# and HALVETOR_SHLIBDEPS_WORK): libhalvetor0's Depends, the tables' package
# and what dpkg-shlibdeps names for the libraries that libhalvetor.so.0
# needs. For another machine's library the cross toolchain's shlibs files
# name their packages with the architecture (libc6:arm64), which the
# package, of that architecture itself, leaves out.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(HALVETOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT HALVETOR_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "libhalvetor0's dependencies need dpkg-shlibdeps (sudo apt-get install dpkg-dev)")
endif()
# dpkg-shlibdeps wants a debian/control beside it.
file(MAKE_DIRECTORY ${HALVETOR_SHLIBDEPS_WORK}/debian)
file(WRITE ${HALVETOR_SHLIBDEPS_WORK}/debian/control
     "Source: halvetor\n\nPackage: libhalvetor0\nArchitecture: any\n")
execute_process(COMMAND ${HALVETOR_DPKG_SHLIBDEPS} -O -e${HALVETOR_SHLIBDEPS_LIBRARY}
  WORKING_DIRECTORY ${HALVETOR_SHLIBDEPS_WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps ${HALVETOR_SHLIBDEPS_LIBRARY}: ${status}\n${output}${errors}")
endif()
if(output MATCHES "shlibs:Depends=([^\n]+)")
  string(REGEX REPLACE ":[a-z0-9]+( |,|$)" "\\1" depends "${CMAKE_MATCH_1}")
  string(PREPEND CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${depends}, ")
endif()
