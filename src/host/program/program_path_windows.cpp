// The running program's path on Windows: the module's own file name, as
// Windows writes it (C:\...\halvetor.exe), in UTF-8. Nothing here takes
// memory from the heap.
#include <windows.h>

#include "host/program/program_path.h"
#include "host/wide_text_windows.h"

namespace halvetor {

namespace host {

namespace {

wchar_t module_path[longest_wide_path];

}  // namespace

const char directory_separators[] = "\\/";

bool running_program_path(const char*, char* path) {
    const DWORD length = GetModuleFileNameW(nullptr, module_path, longest_wide_path);
    if (length == 0 || length >= longest_wide_path) return false;
    // A path whose UTF-8 form does not fit counts as none.
    return utf8_from_wide(module_path, path, path_capacity) != 0;
}

}  // namespace host

}  // namespace halvetor
