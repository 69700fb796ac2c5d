#include "host/file_bytes.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace halvetor {

namespace host {

namespace {

using wide_vector = std::vector<wchar_t, allocator<wchar_t>>;

// The path in UTF-16, as the Windows interfaces take it.
bool wide_path(const char* path, wide_vector& wide) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (units <= 0) return false;
    wide.resize(static_cast<std::size_t>(units));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), units) == units;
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
    if (!wide_path(path, wide)) return false;
    const open_file file{_wopen(wide.data(), _O_RDONLY | _O_BINARY | _O_NOINHERIT)};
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

struct module_folder {
    char path[MAX_PATH * 3 + 2] = "";
};

// The folder of the module this code is in: the DLL, or the program that
// has the library built in, with its final separator.
module_folder folder_of_this_module() {
    module_folder folder;
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH];
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&folder_of_this_module), &module)) {
        return folder;
    }
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return folder;
    DWORD cut = length;
    while (cut > 0 && path[cut - 1] != L'\\' && path[cut - 1] != L'/') --cut;
    path[cut] = L'\0';
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, folder.path, sizeof folder.path, nullptr,
                            nullptr) <= 0) {
        folder.path[0] = '\0';
    }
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
