#include "host/wide_text_windows.h"

#include <climits>
#include <cwchar>

#include <windows.h>

namespace halvetor {

namespace host {

namespace {

// The interfaces count in int; a larger room is that much room.
int as_int(std::size_t room) { return room > INT_MAX ? INT_MAX : static_cast<int>(room); }

}  // namespace

std::size_t utf8_from_wide(const wchar_t* text, char* out, std::size_t room) {
    // With the terminating zero (a length of -1), so that an empty text
    // converts too.
    const int written = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, as_int(room), nullptr, nullptr);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

std::size_t wide_from_utf8(const char* text, wchar_t* out, std::size_t room) {
    const int written = MultiByteToWideChar(CP_UTF8, 0, text, -1, out, as_int(room));
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

const wchar_t* openable_form(wchar_t* path) {
    if (std::wcslen(path) < MAX_PATH || std::wcsncmp(path, L"\\\\?\\", 4) == 0) return path;
    for (wchar_t* unit = path; *unit != L'\0'; ++unit) {
        if (*unit == L'/') *unit = L'\\';
    }
    if (path[0] == L'\\' && path[1] == L'\\') {
        // \\?\UNC\ takes the place of the two backslashes.
        return std::wmemcpy(path - 6, L"\\\\?\\UNC\\", 8);
    }
    if (path[1] == L':' && path[2] == L'\\') return std::wmemcpy(path - 4, L"\\\\?\\", 4);
    return path;
}

}  // namespace host

}  // namespace halvetor
