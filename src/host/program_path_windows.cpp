// The running program's path on Windows: the module's own file name, as
// Windows writes it (C:\...\halvetor.exe), in UTF-8. Nothing here takes
// memory from the heap.
#include <windows.h>

#include "host/program_path.h"

namespace host {

namespace {

// The longest path Windows has, in UTF-16 units.
constexpr DWORD longest_path = 32768;
wchar_t module_path[longest_path];

}  // namespace

const char directory_separators[] = "\\/";

bool running_program_path(const char*, char* path) {
    const DWORD length = GetModuleFileNameW(nullptr, module_path, longest_path);
    if (length == 0 || length >= longest_path) return false;
    // A path whose UTF-8 form does not fit counts as none.
    const int written = WideCharToMultiByte(CP_UTF8, 0, module_path, -1, path,
                                            static_cast<int>(path_capacity), nullptr, nullptr);
    return written > 0;
}

}  // namespace host
