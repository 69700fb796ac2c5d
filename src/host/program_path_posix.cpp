// The running program's path on a POSIX host, from what the kernel says of
// the file it started, never from argv[0], PATH or the current directory:
// those name whatever the caller chose, and a table found through them would
// be another than the program's own, or the output check would guard the
// wrong files. In this order: /proc's link to the executable; the file name
// the caller gave execve (AT_EXECFN), made real; the directory the program
// was installed to, fixed when it was built. Nothing here takes memory from
// the heap.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/program_path.h"

namespace halvetor {

#ifndef HALVETOR_INSTALLED_PROGRAMS
#error "the build names the program file as it is installed"
#endif

namespace host {

namespace {

static_assert(path_capacity > PATH_MAX, "realpath writes up to PATH_MAX bytes");

// The program file as cmake --install and the Debian package put it: the
// prefix, lib/halvetor, the program's file name.
constexpr const char* installed_programs[] = {HALVETOR_INSTALLED_PROGRAMS};

consteval bool each_names_the_program_file() {
    for (const char* path : installed_programs) {
        if (!std::string_view(path).ends_with("/lib/halvetor/halvetor")) return false;
    }
    return true;
}
static_assert(each_names_the_program_file(), "the build names the installed program file");

// Linux names a program file that was deleted while it runs with this behind
// its path.
constexpr char deleted_suffix[] = " (deleted)";
constexpr std::size_t deleted_suffix_length = sizeof deleted_suffix - 1;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name that ends in the suffix is the program's own when that name leads
// to the running file (a file really named so); otherwise the suffix is
// the kernel's, and the file is gone from its directory.
void strip_deleted_suffix(char* path, std::size_t length) {
    if (length <= deleted_suffix_length) return;
    char* const suffix = path + length - deleted_suffix_length;
    if (std::strcmp(suffix, deleted_suffix) != 0) return;
    struct stat named;
    struct stat running;
    if (stat(path, &named) == 0 && stat("/proc/self/exe", &running) == 0 &&
        same_file(named, running)) {
        return;
    }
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

// AT_EXECFN is the name execve was given, as given: relative to the
// directory the program started in (which it still is), through symlinks,
// or /dev/fd/N after fexecve, which leads somewhere only where /proc is.
// Where the real path is longer than the system allows, a name that is the
// program file itself, no symlink, still leads to the right directory, and
// is taken as it is.
bool path_from_exec_file_name(char* path) {
    const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (name == nullptr || *name == '\0' || !is_program_file(name)) return false;
    if (realpath(name, path) != nullptr) return true;
    struct stat status;
    const std::size_t length = std::strlen(name);
    if (errno != ENAMETOOLONG || length >= path_capacity || lstat(name, &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return false;
    }
    std::memcpy(path, name, length + 1);
    return true;
}

bool installed_path(char* path) {
    for (const char* installed : installed_programs) {
        const std::size_t length = std::strlen(installed);
        if (length < path_capacity && is_program_file(installed)) {
            std::memcpy(path, installed, length + 1);
            return true;
        }
    }
    return false;
}

}  // namespace

const char directory_separators[] = "/";

bool running_program_path(const char*, char* path) {
    return path_from_proc(path) || path_from_exec_file_name(path) || installed_path(path);
}

}  // namespace host

}  // namespace halvetor
