#include "test_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace support {

namespace {

[[noreturn]] void fail(const char* call) {
    throw std::runtime_error(std::string(call) + " failed: " + std::strerror(errno));
}

void write_all(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write");
        done += static_cast<std::size_t>(n);
    }
}

void rewind(int fd) {
    if (lseek(fd, 0, SEEK_SET) != 0) fail("lseek");
}

}  // namespace

bytes to_bytes(std::string_view text) { return bytes(text.begin(), text.end()); }

int empty_memory_file() {
    const int fd = memfd_create("halvetor_test", MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create");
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
    if (ftruncate(fd, 0) != 0) fail("ftruncate");
    rewind(fd);
    write_all(fd, contents.data(), contents.size());
    rewind(fd);
}

bytes contents_of(int fd) {
    bytes result;
    unsigned char block[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(fd, block, sizeof block, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("pread");
        if (n == 0) return result;
        result.insert(result.end(), block, block + n);
        offset += n;
    }
}

int pipe_holding(const bytes& contents) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
    write_all(ends[1], contents.data(), contents.size());
    close(ends[1]);
    return ends[0];
}

int directory_descriptor() { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

failing_source source_failing_after(std::size_t readable) {
    const std::size_t page = page_size();
    auto* area = static_cast<unsigned char*>(
        mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (area == MAP_FAILED) fail("mmap");
    for (std::size_t i = 0; i < readable; ++i) area[i] = 'a';
    munmap(area + readable, page);
    return {"/proc/self/mem", static_cast<long long>(reinterpret_cast<std::uintptr_t>(area))};
}

void seek_to(int fd, long long offset) {
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) fail("lseek");
}

bool death_tests_fork() { return true; }

bool make_symlink(const std::string& target, const std::string& path) {
    return symlink(target.c_str(), path.c_str()) == 0;
}

temporary_directory::temporary_directory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
}

temporary_directory::~temporary_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void temporary_directory::write_file(const std::string& name, const bytes& contents) const {
    const std::string file = path_ + "/" + name;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("open");
    write_all(fd, contents.data(), contents.size());
    if (close(fd) != 0) fail("close");
}

}  // namespace support
