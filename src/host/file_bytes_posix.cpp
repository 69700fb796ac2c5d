#include "host/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/open_retrying_posix.h"

namespace halvetor {

#ifndef HALVETOR_INSTALLED_TABLES_DIR
#error "the build names the directory the tables are installed in"
#endif

namespace host {

namespace {

// Closes the descriptor however the read ends.
struct open_file {
    int fd;
    ~open_file() {
        if (fd >= 0) close(fd);
    }
};

// A directory is opened only to open a file in it: O_PATH, where the
// system has it, needs no right to list the directory, only to pass
// through it.
#ifdef O_PATH
constexpr int directory_flags = O_PATH | O_DIRECTORY;
#else
constexpr int directory_flags = O_RDONLY | O_DIRECTORY;
#endif

bool read_open_file(const open_file& file, byte_vector& bytes) {
    if (file.fd < 0) return false;
    struct stat status;
    if (fstat(file.fd, &status) != 0 || S_ISDIR(status.st_mode)) return false;
    bytes.clear();
    if (S_ISREG(status.st_mode)) bytes.reserve(static_cast<std::size_t>(status.st_size));
    unsigned char chunk[16 * 1024];
    for (;;) {
        const ssize_t count = read(file.fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

}  // namespace

bool read_file_bytes(const char* path, byte_vector& bytes) {
    return read_open_file(open_file{open_retrying(AT_FDCWD, path, O_RDONLY)}, bytes);
}

bool read_file_bytes_in(const char* directory, const char* name, const char*,
                        byte_vector& bytes) {
    const open_file place{open_retrying(AT_FDCWD, *directory == '\0' ? "." : directory,
                                        directory_flags)};
    if (place.fd < 0) return false;
    return read_open_file(open_file{open_retrying(place.fd, name, O_RDONLY)}, bytes);
}

const shared_library_file* shared_library = nullptr;

namespace {

// Room for a directory's path and its terminator; the kernel refuses
// longer paths.
constexpr std::size_t directory_capacity = 4096 + 1;

struct tables_directory {
    char path[directory_capacity] = "";
};

// Reads a hexadecimal number at `at`, moving `at` past it; false where
// there is none.
bool read_hex(const char*& at, const char* end, std::uintptr_t& number) {
    const char* start = at;
    number = 0;
    for (; at < end; ++at) {
        const char c = *at;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        number = number * 16 + static_cast<std::uintptr_t>(digit);
    }
    return at > start;
}

// Of one line of /proc/self/maps ("start-end perms offset dev inode path"):
// whether its range holds `address`, and then the path of the file mapped
// there (empty for memory of no file).
bool line_maps(const char* line, const char* end, std::uintptr_t address, const char** path,
               std::size_t* path_size) {
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;
    const char* at = line;
    if (!read_hex(at, end, first) || at == end || *at++ != '-' || !read_hex(at, end, last)) {
        return false;
    }
    if (address < first || address >= last) return false;
    // Past the five fields before the path, and the blanks after them.
    for (int field = 0; field < 5; ++field) {
        while (at < end && *at != ' ') ++at;
        while (at < end && *at == ' ') ++at;
    }
    *path = at;
    *path_size = static_cast<std::size_t>(end - at);
    return true;
}

// A path as the list of mappings writes it, where it is the whole of a
// file's real path: absolute, not deleted since, and holding no byte that
// the list writes escaped (a line feed as \012, so no backslash at all).
tables_directory whole_path(const char* path, std::size_t size) {
    tables_directory file;
    constexpr char deleted[] = " (deleted)";
    const std::size_t deleted_size = sizeof deleted - 1;
    if (size == 0 || path[0] != '/' || size >= directory_capacity ||
        std::memchr(path, '\\', size) != nullptr ||
        (size >= deleted_size && std::memcmp(path + size - deleted_size, deleted, deleted_size) == 0)) {
        return file;
    }
    std::memcpy(file.path, path, size);
    file.path[size] = '\0';
    return file;
}

// The path of the file whose mapping holds `address`, as the kernel names
// it in /proc/self/maps: the real path of the file that was loaded,
// whatever name it was loaded by. Empty where it cannot be had whole.
tables_directory mapped_file(std::uintptr_t address) {
    const open_file maps{open("/proc/self/maps", O_RDONLY | O_CLOEXEC)};
    if (maps.fd < 0) return {};
    // A line is its fields and a path of less than directory_capacity bytes.
    char buffer[2 * directory_capacity];
    std::size_t held = 0;
    for (;;) {
        const ssize_t count = read(maps.fd, buffer + held, sizeof buffer - held);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return {};
        held += static_cast<std::size_t>(count);
        const char* line = buffer;
        const char* const end = buffer + held;
        while (const void* found = std::memchr(line, '\n', static_cast<std::size_t>(end - line))) {
            const char* const stop = static_cast<const char*>(found);
            const char* path = nullptr;
            std::size_t size = 0;
            if (line_maps(line, stop, address, &path, &size)) return whole_path(path, size);
            line = stop + 1;
        }
        held = static_cast<std::size_t>(end - line);
        if (held == sizeof buffer) return {};  // longer than any line the kernel writes
        std::memmove(buffer, line, held);
    }
}

// The shared library's tables: its own directory and the path from there.
// Empty for the static library, and where the library's file cannot be told.
tables_directory beside_the_shared_library() {
    tables_directory directory;
    if (shared_library == nullptr) return directory;
    const tables_directory file = mapped_file(shared_library->code);
    const char* slash = std::strrchr(file.path, '/');
    if (slash == nullptr) return directory;
    const std::size_t kept = static_cast<std::size_t>(slash - file.path) + 1;
    const std::size_t tables = std::strlen(shared_library->tables);
    if (kept + tables >= directory_capacity) return directory;
    std::memcpy(directory.path, file.path, kept);
    std::memcpy(directory.path + kept, shared_library->tables, tables + 1);
    return directory;
}

}  // namespace

const char* installed_tables_directory() {
    // Told once, by the first call in any thread.
    static const tables_directory beside = beside_the_shared_library();
    return beside.path[0] != '\0' ? beside.path : HALVETOR_INSTALLED_TABLES_DIR;
}

}  // namespace host

}  // namespace halvetor
