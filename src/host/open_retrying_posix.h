// Opening a file on POSIX, for the library's reads and the program's
// files alike: open is retried where a signal interrupted it (EINTR), as
// any call of the program that may wait is, and the descriptor is never
// inherited by a program run later.
#pragma once

#include <cerrno>

#include <fcntl.h>

namespace halvetor {

namespace host {

// A descriptor of `path`, relative to the directory open at directory_fd
// (or AT_FDCWD), or -1.
inline int open_retrying(int directory_fd, const char* path, int flags) {
    int fd;
    do {
        fd = openat(directory_fd, path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace host

}  // namespace halvetor
