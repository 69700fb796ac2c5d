# What every layer of tests learns from the build, and the one way a Python
# driver is registered with CTest.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The stream buffer size, read from the line of the program's header that
# defines it, so that tests sized to span several buffers follow a change of
# it. A header the pattern no longer fits stops the configuration rather
# than leaving the tests a stale size; the test support's C++ library checks
# the value against the constant itself.
set(stream_header ${PROJECT_SOURCE_DIR}/src/host/program/text_stream.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stream_header})
file(STRINGS ${stream_header} capacity_line
     REGEX "^constexpr std::size_t stream_buffer_capacity = [0-9 *]+;")
if(NOT capacity_line MATCHES "= ([0-9 *]+)")
  message(FATAL_ERROR "${stream_header} holds no line 'constexpr std::size_t "
                      "stream_buffer_capacity = <digits and *>;' to read the buffer size from")
endif()
math(EXPR HALVETOR_STREAM_BUFFER_CAPACITY "${CMAKE_MATCH_1}")

# A runner for the program where the build makes one for another machine
# (qemu-user, wine): CTest puts it before the C++ tests by itself, and the
# Python drivers put it before every run of the program.
string(JOIN " " halvetor_runner ${CMAKE_CROSSCOMPILING_EMULATOR})

set(HALVETOR_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})

# halvetor_python_test(<name> <script> [ARGS <argument>...]
#                      [ENVIRONMENT <variable=value>...] [TIMEOUT <seconds>])
#
# Registers a Python driver, with the layer's timeout where it gives none
# of its own. It finds the support package on its path and
# the program, the runner, the buffer size and the two trees in the
# environment (tests/support/halvetor_support/program.py reads them). A
# driver whose every case is skipped exits 77, which CTest shows as skipped.
function(halvetor_python_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 test "" "TIMEOUT" "ARGS;ENVIRONMENT")
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${script} ${test_ARGS})
  set(environment
    HALVETOR_PROGRAM=$<TARGET_FILE:halvetor>
    HALVETOR_RUNNER=${halvetor_runner}
    HALVETOR_STREAM_BUFFER_SIZE=${HALVETOR_STREAM_BUFFER_CAPACITY}
    HALVETOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    HALVETOR_BUILD_DIR=${PROJECT_BINARY_DIR}
    PYTHONPATH=${HALVETOR_TEST_SUPPORT_DIR}
    PYTHONDONTWRITEBYTECODE=1
    ${test_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}"
    SKIP_RETURN_CODE 77)
  if(NOT test_TIMEOUT)
    set(test_TIMEOUT ${HALVETOR_LAYER_TIMEOUT})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${test_TIMEOUT})
endfunction()

# halvetor_gtest_discover_tests(<target>): the target's GoogleTest cases as
# ctest tests, each with the timeout of the layer being added.
function(halvetor_gtest_discover_tests target)
  gtest_discover_tests(${target} PROPERTIES TIMEOUT ${HALVETOR_LAYER_TIMEOUT})
endfunction()
