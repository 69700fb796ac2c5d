// UTF-8, the program's and the library's own text, to and from the UTF-16
// of the Windows interfaces, each into a buffer of the caller's: no
// conversion takes memory from the heap, so that the program's arguments,
// its path and every file name convert where memory has run out, as
// everything the program does before its conversion must. The library's
// reads of its tables use them too (file_bytes_windows.cpp), so that it
// opens the folders the program opens.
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

// The units a path needs before it for openable_form's prefix.
constexpr std::size_t long_form_prefix_room = 8;

// A path of MAX_PATH units or more opens only in its long form, \\?\C:\...
// or \\?\UNC\server\share\..., which Windows takes as it is: backslashes
// only. (The manifest asks for long paths too, but Windows grants that only
// where the machine's settings allow it.) The path has room for
// long_form_prefix_room units before it; its slashes are turned into
// backslashes where it takes the long form. Gives where the openable form
// begins.
const wchar_t* openable_form(wchar_t* path);

}  // namespace host

}  // namespace halvetor
