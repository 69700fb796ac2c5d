// What a text stream hands out: one byte, or the end of the stream.
#pragma once

#include <cstdint>

namespace halvetor {

namespace host {

// A byte read from a stream (0 to 255), or end_of_stream (-1). Sixteen bits
// hold both without a flag beside the value.
using stream_byte = std::int16_t;

constexpr stream_byte end_of_stream = -1;

}  // namespace host

}  // namespace halvetor
