// UTF-8, the program's own text, to and from the UTF-16 of the Windows
// interfaces, each into a buffer of the caller's: no conversion takes memory
// from the heap, so that the arguments, the program's path and every file
// name convert where memory has run out, as everything the program does
// before its conversion must.
#pragma once

#include <cstddef>

namespace halvetor {

namespace host {

// The longest path Windows has, in UTF-16 units, its terminator included.
constexpr std::size_t longest_wide_path = 32768;

// Writes `text` in UTF-8 into `out`, which has room for `room` bytes. The
// bytes written, the terminating zero included; 0 where it does not fit.
std::size_t utf8_from_wide(const wchar_t* text, char* out, std::size_t room);

// Writes `text` in UTF-16 into `out`, which has room for `room` units. The
// units written, the terminating zero included; 0 where it does not fit.
std::size_t wide_from_utf8(const char* text, wchar_t* out, std::size_t room);

}  // namespace host

}  // namespace halvetor
