// The test files on Windows: a "file in memory" is a temporary file that
// Windows deletes when its descriptor is closed, kept in the cache rather
// than written out; pipes are the C runtime's.
#include "test_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace support {

namespace {

[[noreturn]] void fail(const char* call) {
    throw std::runtime_error(std::string(call) + " failed: " + std::strerror(errno));
}

void write_all(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const unsigned chunk = static_cast<unsigned>(size - done < (1u << 30) ? size - done : 1u << 30);
        const int n = _write(fd, data + done, chunk);
        if (n <= 0) fail("_write");
        done += static_cast<std::size_t>(n);
    }
}

void rewind(int fd) {
    if (_lseeki64(fd, 0, SEEK_SET) != 0) fail("_lseeki64");
}

std::filesystem::path unique_path(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
}

}  // namespace

bytes to_bytes(std::string_view text) { return bytes(text.begin(), text.end()); }

int empty_memory_file() {
    const std::filesystem::path path = unique_path("halvetor_test_");
    const int fd = _wopen(path.c_str(),
                          _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT |
                              _O_TEMPORARY | _O_SHORT_LIVED,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) fail("_wopen");
    return fd;
}

int memory_file(const bytes& contents) {
    const int fd = empty_memory_file();
    write_all(fd, contents.data(), contents.size());
    rewind(fd);
    return fd;
}

int memory_file(std::string_view contents) { return memory_file(to_bytes(contents)); }

void refill_memory_file(int fd, const bytes& contents) {
    if (_chsize_s(fd, 0) != 0) fail("_chsize_s");
    rewind(fd);
    write_all(fd, contents.data(), contents.size());
    rewind(fd);
}

bytes contents_of(int fd) {
    // Windows has no pread: the offset is put back after the reading.
    const __int64 offset = _telli64(fd);
    rewind(fd);
    bytes result;
    unsigned char block[65536];
    for (;;) {
        const int n = _read(fd, block, sizeof block);
        if (n < 0) fail("_read");
        if (n == 0) break;
        result.insert(result.end(), block, block + n);
    }
    if (_lseeki64(fd, offset, SEEK_SET) != offset) fail("_lseeki64");
    return result;
}

int pipe_holding(const bytes& contents) {
    int ends[2];
    // Room for the contents, so that writing them all cannot wait.
    const unsigned size = static_cast<unsigned>(contents.size() + 4096);
    if (_pipe(ends, size, _O_BINARY | _O_NOINHERIT) != 0) fail("_pipe");
    write_all(ends[1], contents.data(), contents.size());
    _close(ends[1]);
    return ends[0];
}

// Windows opens no directory as a file, has no view of the process's
// memory as a file, and makes symbolic links only with a privilege.
int directory_descriptor() { return -1; }

std::size_t page_size() { return 4096; }

failing_source source_failing_after(std::size_t) { return {nullptr, 0}; }

void seek_to(int fd, long long offset) {
    if (_lseeki64(fd, offset, SEEK_SET) != offset) fail("_lseeki64");
}

bool death_tests_fork() { return false; }

bool make_symlink(const std::string&, const std::string&) { return false; }

temporary_directory::temporary_directory(const std::string& prefix) {
    const std::filesystem::path path = unique_path(prefix);
    std::filesystem::create_directory(path);
    path_ = path.string();
}

temporary_directory::~temporary_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void temporary_directory::write_file(const std::string& name, const bytes& contents) const {
    const std::string file = path_ + "/" + name;
    const int fd = _open(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) fail("_open");
    write_all(fd, contents.data(), contents.size());
    if (_close(fd) != 0) fail("_close");
}

}  // namespace support
