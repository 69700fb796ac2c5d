// The running program's path on a POSIX host: from /proc where Linux has it
// mounted, otherwise found from argv[0] as a shell finds a command. Nothing
// here takes memory from the heap.
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "host/program_path.h"

namespace host {

namespace {

static_assert(path_capacity > PATH_MAX, "realpath writes up to PATH_MAX bytes");

// Linux names a program file that was deleted while it runs with this behind
// its path.
constexpr char deleted_suffix[] = " (deleted)";
constexpr std::size_t deleted_suffix_length = sizeof deleted_suffix - 1;

void strip_deleted_suffix(char* path, std::size_t length) {
    if (length <= deleted_suffix_length) return;
    char* const suffix = path + length - deleted_suffix_length;
    if (std::strcmp(suffix, deleted_suffix) != 0) return;
    // A file whose name really ends so is still there under that name.
    struct stat status;
    if (lstat(path, &status) == 0) return;
    *suffix = '\0';
}

// The kernel's link to the executable names the real file, symlinks
// resolved. A path too long for the buffer comes back cut, and counts as
// none.
bool path_from_proc(char* path) {
    const ssize_t length = readlink("/proc/self/exe", path, path_capacity);
    if (length <= 0 || static_cast<std::size_t>(length) >= path_capacity) return false;
    path[length] = '\0';
    strip_deleted_suffix(path, static_cast<std::size_t>(length));
    return true;
}

bool is_program_file(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, X_OK) == 0;
}

// Writes directory + "/" + name into `path`, an empty directory being the
// current one; false where that does not fit.
bool join(const char* directory, std::size_t directory_length, const char* name, char* path) {
    const std::size_t name_length = std::strlen(name);
    if (directory_length == 0) {
        directory = ".";
        directory_length = 1;
    }
    if (directory_length + 1 + name_length >= path_capacity) return false;
    std::memcpy(path, directory, directory_length);
    path[directory_length] = '/';
    std::memcpy(path + directory_length + 1, name, name_length + 1);
    return true;
}

// The first directory of PATH that holds an executable file of that name,
// as a shell searches; without PATH, where execvp looks.
bool search_path(const char* name, char* found) {
    const char* entry = std::getenv("PATH");
    if (entry == nullptr) entry = "/bin:/usr/bin";
    for (;;) {
        const char* end = std::strchr(entry, ':');
        if (end == nullptr) end = entry + std::strlen(entry);
        if (join(entry, static_cast<std::size_t>(end - entry), name, found) &&
            is_program_file(found)) {
            return true;
        }
        if (*end == '\0') return false;
        entry = end + 1;
    }
}

}  // namespace

const char directory_separators[] = "/";

bool running_program_path(const char* argv0, char* path) {
    if (path_from_proc(path)) return true;
    if (argv0 == nullptr || *argv0 == '\0') return false;
    // A name with a slash is a path, taken from the current directory if it
    // is relative; a bare name was found in PATH.
    if (std::strchr(argv0, '/') != nullptr) return realpath(argv0, path) != nullptr;
    char found[path_capacity];
    return search_path(argv0, found) && realpath(found, path) != nullptr;
}

}  // namespace host
