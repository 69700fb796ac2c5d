// UTF-8, the program's own text, to and from the UTF-16 of the Windows
// interfaces.
#pragma once

#include <string>

namespace host {

std::wstring wide_from_utf8(const char* text);
std::string utf8_from_wide(const wchar_t* text);

}  // namespace host
