# GoogleTest for the machine the tests run on, or GTest_FOUND false and
# HALVETOR_GTEST_MISSING saying why and how to get it. A native build takes the
# installed package; a cross build compiles the source that Debian's
# googletest package ships with the target's compilers (its own project
# needs a C compiler too, which the test toolchain files name).
if(CMAKE_CROSSCOMPILING)
  set(HALVETOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest source, built with the target's compilers")
  if(EXISTS ${HALVETOR_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${HALVETOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Its code, not ours: our warning options are not meant for it.
    foreach(library gtest gtest_main)
      target_compile_options(${library} PRIVATE -w)
    endforeach()
    set(GTest_FOUND TRUE)
  else()
    set(GTest_FOUND FALSE)
    string(CONCAT HALVETOR_GTEST_MISSING "no GoogleTest source in ${HALVETOR_GOOGLETEST_SOURCE} "
                  "(sudo apt-get install googletest, then run cmake again)")
  endif()
else()
  find_package(GTest)
  string(CONCAT HALVETOR_GTEST_MISSING "GoogleTest was not found "
                "(sudo apt-get install libgtest-dev, then run cmake again)")
endif()
