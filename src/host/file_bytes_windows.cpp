#include "host/file_bytes.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>

#include "host/wide_text_windows.h"

namespace halvetor {

namespace host {

namespace {

using wide_vector = std::vector<wchar_t, allocator<wchar_t>>;

// The path in UTF-16, as the Windows interfaces take it, in its openable
// form (a path of MAX_PATH units or more in its long form), as the program
// opens its files. Its units are no more than its bytes; an empty path
// where it does not convert, which names no file.
const wchar_t* openable_path(const char* path, wide_vector& wide) {
    const std::size_t room = std::strlen(path) + 1;
    wide.assign(long_form_prefix_room + room, L'\0');
    wchar_t* const units = wide.data() + long_form_prefix_room;
    if (wide_from_utf8(path, units, room) == 0) return units;
    return openable_form(units);
}

struct open_file {
    int fd;
    ~open_file() {
        if (fd >= 0) _close(fd);
    }
};

}  // namespace

bool read_file_bytes(const char* path, byte_vector& bytes) {
    wide_vector wide;
    const open_file file{_wopen(openable_path(path, wide), _O_RDONLY | _O_BINARY | _O_NOINHERIT)};
    if (file.fd < 0) return false;
    struct _stat64 status;
    if (_fstat64(file.fd, &status) != 0 || (status.st_mode & _S_IFDIR) != 0) return false;
    bytes.clear();
    unsigned char chunk[16 * 1024];
    for (;;) {
        const int count = _read(file.fd, chunk, sizeof chunk);
        if (count < 0) return false;
        if (count == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

bool read_file_bytes_in(const char*, const char*, const char* path, byte_vector& bytes) {
    return read_file_bytes(path, bytes);
}

namespace {

// As long as the longest path, in UTF-8 (three bytes at most for each
// unit), so that a library in any folder finds its tables.
struct module_folder {
    char path[longest_wide_path * 3] = "";
};

// The folder of the module this code is in: the DLL, or the program that
// has the library built in, with its final separator.
module_folder folder_of_this_module() {
    module_folder folder;
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&folder_of_this_module), &module)) {
        return folder;
    }
    wide_vector path(longest_wide_path);
    const DWORD length = GetModuleFileNameW(module, path.data(), longest_wide_path);
    if (length == 0 || length >= longest_wide_path) return folder;
    DWORD cut = length;
    while (cut > 0 && path[cut - 1] != L'\\' && path[cut - 1] != L'/') --cut;
    path[cut] = L'\0';
    if (utf8_from_wide(path.data(), folder.path, sizeof folder.path) == 0) folder.path[0] = '\0';
    return folder;
}

}  // namespace

const char* installed_tables_directory() {
    // Told once, by the first call in any thread.
    static const module_folder folder = folder_of_this_module();
    return folder.path;
}

}  // namespace host

}  // namespace halvetor
