#include "host/program/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>

#include "host/wide_text_windows.h"

namespace halvetor {

namespace host {

namespace {

// Binary, so that the C runtime adds or drops no byte (the text streams do
// their own line ends); not inherited, as O_CLOEXEC does on Linux.
constexpr int common_flags = _O_BINARY | _O_NOINHERIT;

// Windows has no inode: the volume's serial number and the file's index on
// that volume tell files apart. Only a file on a disk has them.
bool identity_of_handle(HANDLE handle, file_identity& identity) {
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                     information.nFileIndexLow;
    return true;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A path in the UTF-16 of the interfaces, in static storage rather than on
// the stack, which may not grow where memory has run out: only the main
// thread opens and looks up files, and each call is done with it before
// the next. An empty path where it does not convert, which names no file.
wchar_t wide_units[longest_wide_path];

const wchar_t* wide_path(const char* path) {
    if (wide_from_utf8(path, wide_units, longest_wide_path) == 0) wide_units[0] = L'\0';
    return wide_units;
}

// The file `name` in the directory, in its openable form.
const wchar_t* wide_path_in(const directory& place, const char* name) {
    wchar_t* const path = wide_units + long_form_prefix_room;
    const std::size_t room = longest_wide_path - long_form_prefix_room;
    const std::size_t directory_units = wide_from_utf8(place.path, path, room);
    if (directory_units == 0 ||
        wide_from_utf8(name, path + directory_units - 1, room - directory_units + 1) == 0) {
        wide_units[0] = L'\0';
        return wide_units;
    }
    return openable_form(path);
}

// No access asked for, only the file's attributes; every sharing mode, so
// that a file open elsewhere can still be looked at.
bool identity_at(const wchar_t* path, file_identity& identity) {
    const HANDLE handle = CreateFileW(path, 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool found = identity_of_handle(handle, identity);
    CloseHandle(handle);
    return found;
}

}  // namespace

int open_for_reading(const char* path) {
    return _wopen(wide_path(path), _O_RDONLY | common_flags);
}

int open_for_writing(const char* path) {
    return _wopen(wide_path(path), _O_WRONLY | _O_CREAT | _O_TRUNC | common_flags,
                  _S_IREAD | _S_IWRITE);
}

directory open_directory(const char* path) { return {path, -1, 0}; }

int open_in_directory(const directory& place, const char* name) {
    return _wopen(wide_path_in(place, name), _O_RDONLY | common_flags);
}

// The C runtime's own table of descriptors is what runs out (EMFILE).
const char* why_open_failed() { return errno == EMFILE ? ": too many open files" : ""; }

bool close_file(int fd) { return _close(fd) == 0; }

file_kind kind_of(int fd) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return file_kind::unknown;
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(handle, &information)) return file_kind::unknown;
        return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? file_kind::directory
                                                                               : file_kind::regular;
    }
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE: return file_kind::other;
    default: return file_kind::unknown;
    }
}

bool ready_to_read(int fd) {
    // A pipe tells how many bytes wait in it; a console or a device cannot
    // be asked so, and counts as waiting.
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return false;
    DWORD available = 0;
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
        // A pipe whose writer has gone: the read gives the end at once.
        return GetLastError() == ERROR_BROKEN_PIPE;
    }
    return available > 0;
}

// Windows pipes have no non-blocking mode that a parent could leave them in.
bool wait_until_ready(int, bool) { return false; }

long long read_at(int fd, unsigned char* buffer, std::size_t size, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (ReadFile(handle_of(fd), buffer, asked, &count, &at)) return count;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

bool regular_file_size(int fd, std::uint64_t& size) {
    if (kind_of(fd) != file_kind::regular) return false;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle_of(fd), &length)) return false;
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

std::uint64_t current_position(int fd) {
    const long long position = _lseeki64(fd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

bool regular_file_identity_in(const directory& place, const char* name, file_identity& identity) {
    return identity_at(wide_path_in(place, name), identity);
}

bool regular_file_identity(int fd, file_identity& identity) {
    return identity_of_handle(handle_of(fd), identity);
}

bool regular_file_identity(const char* path, file_identity& identity) {
    return identity_at(wide_path(path), identity);
}
}  // namespace host

}  // namespace halvetor
