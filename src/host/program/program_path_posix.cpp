// The running program's path on a POSIX host, from what the kernel says of
// the file it started, never from argv[0], PATH or the current directory:
// those name whatever the caller chose, and a table found through them would
// be another than the program's own, or the output check would guard the
// wrong files. In this order: /proc's link to the executable; the file name
// the caller gave execve (AT_EXECFN), made real or followed through its
// links; the directory the program was installed to, fixed when it was
// built. The last two count only where they lead to the running program
// file itself, told by device and inode. Nothing here takes memory from
// the heap.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/program/program_path.h"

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

// The running program file as the kernel holds it, where /proc is there:
// the link is followed inside the kernel, so this works where its path is
// too long to read.
bool running_program_file(struct stat& running) { return stat("/proc/self/exe", &running) == 0; }

// Whether the file at `path` is the program running, by device and inode:
// as /proc tells, or without /proc as the name given to exec leads to it.
bool is_running_program(const char* path, const char* exec_name) {
    struct stat file;
    struct stat running;
    if (stat(path, &file) != 0) return false;
    if (!running_program_file(running) && stat(exec_name, &running) != 0) return false;
    return same_file(file, running);
}

// The length of the directory part of the path, its last '/' included.
std::size_t directory_length(const char* path) {
    const char* last = std::strrchr(path, '/');
    return last == nullptr ? 0 : static_cast<std::size_t>(last - path + 1);
}

// Follows `name` through symlinks to the file itself, into `path`: a
// link's relative target is taken from the link's own directory, as the
// kernel takes it, so the result leads from the current directory to the
// program file without asking for the current directory's own path (which
// may be too long to have). False where a link cannot be read, the path
// would pass path_capacity, links go round, or the end is no regular file.
bool follow_links(const char* name, char* path) {
    constexpr int most_links = 40;  // as Linux follows at most
    const std::size_t name_length = std::strlen(name);
    if (name_length >= path_capacity) return false;
    std::memcpy(path, name, name_length + 1);
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(path, &status) != 0) return false;
        if (!S_ISLNK(status.st_mode)) return S_ISREG(status.st_mode);
        char target[path_capacity];
        const ssize_t length = readlink(path, target, sizeof target);
        if (links == most_links || length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
            return false;
        }
        const std::size_t kept = target[0] == '/' ? 0 : directory_length(path);
        if (kept + static_cast<std::size_t>(length) >= path_capacity) return false;
        std::memcpy(path + kept, target, static_cast<std::size_t>(length));
        path[kept + static_cast<std::size_t>(length)] = '\0';
    }
}

// AT_EXECFN is the name execve was given, as given: relative to the
// directory the program started in (which it still is), through symlinks,
// or /dev/fd/N after fexecve, which leads somewhere only where /proc is.
// Where the real path is longer than the system allows, the name followed
// through its links still leads to the program file from here, and is
// taken once it proves to be the running program.
bool path_from_exec_file_name(char* path) {
    const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (name == nullptr || *name == '\0' || !is_program_file(name)) return false;
    if (realpath(name, path) == nullptr && (errno != ENAMETOOLONG || !follow_links(name, path))) {
        return false;
    }
    return is_running_program(path, name);
}

// The installed program, as the last way: where /proc tells which file
// runs, only when it is that file, so that a program running elsewhere
// never takes an installed copy's tables. Without /proc, and without a
// name given to exec that leads anywhere (fexecve), nothing tells where
// the program runs, and the place it was installed to is all there is.
bool installed_path(char* path) {
    struct stat running;
    const bool running_known = running_program_file(running);
    for (const char* installed : installed_programs) {
        const std::size_t length = std::strlen(installed);
        struct stat status;
        if (length >= path_capacity || !is_program_file(installed)) continue;
        if (running_known && (stat(installed, &status) != 0 || !same_file(status, running))) {
            continue;
        }
        std::memcpy(path, installed, length + 1);
        return true;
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
