#include "host/files.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

int open_retrying(const char* path, int flags) {
    int fd;
    do {
        fd = open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool identity_from(const struct stat& status, file_identity& identity) {
    if (!S_ISREG(status.st_mode)) return false;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

}  // namespace

int open_for_reading(const char* path) { return open_retrying(path, O_RDONLY); }

int open_for_writing(const char* path) { return open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC); }

// After EINTR the descriptor is closed all the same on Linux, so only other
// errors count.
bool close_file(int fd) { return close(fd) == 0 || errno == EINTR; }

file_kind kind_of(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return file_kind::unknown;
    if (S_ISREG(status.st_mode)) return file_kind::regular;
    if (S_ISDIR(status.st_mode)) return file_kind::directory;
    return file_kind::other;
}

bool ready_to_read(int fd) {
    // A zero timeout only asks. Any event counts: after a hang-up or an
    // error the read returns at once too.
    pollfd request{.fd = fd, .events = POLLIN, .revents = 0};
    return poll(&request, 1, 0) > 0;
}

bool regular_file_identity(int fd, file_identity& identity) {
    struct stat status;
    return fstat(fd, &status) == 0 && identity_from(status, identity);
}

bool regular_file_identity(const char* path, file_identity& identity) {
    struct stat status;
    return stat(path, &status) == 0 && identity_from(status, identity);
}

}  // namespace host
