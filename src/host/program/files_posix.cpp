#include "host/program/files.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/open_retrying_posix.h"

namespace halvetor {

namespace host {

namespace {

// A directory is opened only to open files in it: O_PATH, where the system
// has it, needs no right to list the directory, only to pass through it.
#ifdef O_PATH
constexpr int directory_flags = O_PATH | O_DIRECTORY;
#else
constexpr int directory_flags = O_RDONLY | O_DIRECTORY;
#endif

bool identity_from(const struct stat& status, file_identity& identity) {
    if (!S_ISREG(status.st_mode)) return false;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

}  // namespace

int open_for_reading(const char* path) { return open_retrying(AT_FDCWD, path, O_RDONLY); }

int open_for_writing(const char* path) {
    return open_retrying(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC);
}

directory open_directory(const char* path) {
    const int fd = open_retrying(AT_FDCWD, *path == '\0' ? "." : path, directory_flags);
    return {path, fd, fd < 0 ? errno : 0};
}

int open_in_directory(const directory& place, const char* name) {
    if (place.fd < 0) {
        errno = place.open_error;
        return -1;
    }
    return open_retrying(place.fd, name, O_RDONLY);
}

const char* why_open_failed() {
    return errno == EMFILE || errno == ENFILE ? ": too many open files" : "";
}

bool regular_file_identity_in(const directory& place, const char* name, file_identity& identity) {
    struct stat status;
    return place.fd >= 0 && fstatat(place.fd, name, &status, 0) == 0 &&
           identity_from(status, identity);
}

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

bool wait_until_ready(int fd, bool for_writing) {
    pollfd request{.fd = fd, .events = static_cast<short>(for_writing ? POLLOUT : POLLIN),
                   .revents = 0};
    int ready;
    do {
        ready = poll(&request, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

long long read_at(int fd, unsigned char* buffer, std::size_t size, std::uint64_t offset) {
    ssize_t count;
    do {
        count = pread(fd, buffer, size, static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    return count;
}

bool regular_file_size(int fd, std::uint64_t& size) {
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::uint64_t current_position(int fd) {
    const off_t position = lseek(fd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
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

}  // namespace halvetor
