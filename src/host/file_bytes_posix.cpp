#include "host/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/open_retrying_posix.h"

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

const char* installed_tables_directory() { return HALVETOR_INSTALLED_TABLES_DIR; }

}  // namespace host
