// The test files on Windows: a "file in memory" is a temporary file that
// Windows deletes when its descriptor is closed, kept in the cache rather
// than written out; pipes are the C runtime's. Windows opens no directory
// as a file, has no view of the process's memory as a file, makes symbolic
// links only with a privilege, and starts a death test anew in a new
// process.
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "test_files.h"
#include "test_files_host.h"

namespace support {

using namespace host_files;

namespace {

constexpr int common_flags = _O_BINARY | _O_NOINHERIT;

std::filesystem::path unique_path(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
}

}  // namespace

void host_files::write_all(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t left = size - done;
        const unsigned chunk = static_cast<unsigned>(left < (1u << 30) ? left : 1u << 30);
        const int n = _write(fd, data + done, chunk);
        if (n <= 0) fail("_write");
        done += static_cast<std::size_t>(n);
    }
}

void host_files::cut_to_length_zero(int fd) {
    if (_chsize_s(fd, 0) != 0) fail("_chsize_s");
}

// Room for the contents, so that writing them all cannot wait.
void host_files::open_pipe(int ends[2], std::size_t size) {
    if (_pipe(ends, static_cast<unsigned>(size + 4096), common_flags) != 0) fail("_pipe");
}

int host_files::create_file(const std::string& path) {
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | common_flags,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) fail("_open");
    return fd;
}

void host_files::close_file(int fd) {
    if (_close(fd) != 0) fail("_close");
}

int empty_memory_file() {
    const std::filesystem::path path = unique_path("halvetor_test_");
    const int fd = _wopen(path.c_str(),
                          _O_RDWR | _O_CREAT | _O_EXCL | _O_TEMPORARY | _O_SHORT_LIVED | common_flags,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) fail("_wopen");
    return fd;
}

bytes contents_of(int fd) {
    // Windows has no pread: the offset is put back after the reading.
    const long long offset = _telli64(fd);
    seek_to(fd, 0);
    bytes result;
    unsigned char block[65536];
    for (;;) {
        const int n = _read(fd, block, sizeof block);
        if (n < 0) fail("_read");
        if (n == 0) break;
        result.insert(result.end(), block, block + n);
    }
    seek_to(fd, offset);
    return result;
}

void seek_to(int fd, long long offset) {
    if (_lseeki64(fd, offset, SEEK_SET) != offset) fail("_lseeki64");
}

int directory_descriptor() { return -1; }

std::size_t page_size() { return 4096; }

failing_source source_failing_after(std::size_t) { return {nullptr, 0}; }

bool death_tests_fork() { return false; }

bool make_symlink(const std::string&, const std::string&) { return false; }

temporary_directory::temporary_directory(const std::string& prefix) {
    const std::filesystem::path path = unique_path(prefix);
    std::filesystem::create_directory(path);
    path_ = path.string();
}

}  // namespace support
