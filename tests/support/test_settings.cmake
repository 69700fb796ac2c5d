# What every layer of tests learns from the build.

# The stream buffer size, read from the line of the program's header that
# defines it, so that tests sized to span several buffers follow a change of
# it. A header the pattern no longer fits stops the configuration rather
# than leaving the tests a stale size; the test support's C++ library checks
# the value against the constant itself.
set(stream_header ${PROJECT_SOURCE_DIR}/src/host/text_stream.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stream_header})
file(STRINGS ${stream_header} capacity_line
     REGEX "^constexpr std::size_t stream_buffer_capacity = [0-9 *]+;")
if(NOT capacity_line MATCHES "= ([0-9 *]+)")
  message(FATAL_ERROR "${stream_header} holds no line 'constexpr std::size_t "
                      "stream_buffer_capacity = <digits and *>;' to read the buffer size from")
endif()
math(EXPR HALVETOR_STREAM_BUFFER_CAPACITY "${CMAKE_MATCH_1}")
