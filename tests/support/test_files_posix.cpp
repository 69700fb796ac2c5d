// The test files on a POSIX host: files in memory are memfds, the failing
// source is the process's own memory through /proc/self/mem.
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "test_files.h"
#include "test_files_host.h"

namespace support {

using namespace host_files;

void host_files::write_all(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than asked, so each round goes on from what is done: after
        // 3 of 10 bytes, the next call offers 7 from data + 3.
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write");
        done += static_cast<std::size_t>(n);
    }
}

void host_files::cut_to_length_zero(int fd) {
    if (ftruncate(fd, 0) != 0) fail("ftruncate");
}

// A pipe holds 64 KiB on Linux, more than any case writes into one.
void host_files::open_pipe(int ends[2], std::size_t) {
    if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
}

int host_files::create_file(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("open");
    return fd;
}

void host_files::close_file(int fd) {
    if (close(fd) != 0) fail("close");
}

int empty_memory_file() {
    // The name is only a label, so many files can carry it at once; each goes when its last
    // descriptor is closed.
    const int fd = memfd_create("halvetor_test", MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create");
    return fd;
}

bytes contents_of(int fd) {
    bytes result;
    unsigned char block[65536];
    off_t offset = 0;
    for (;;) {
        // pread leaves the descriptor's own offset alone, so a test can look at the contents and
        // then go on writing where it was.
        const ssize_t n = pread(fd, block, sizeof block, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("pread");
        if (n == 0) return result;
        result.insert(result.end(), block, block + n);
        offset += n;
    }
}

void seek_to(int fd, long long offset) {
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) fail("lseek");
}

int directory_descriptor() { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

failing_source source_failing_after(std::size_t readable) {
    const std::size_t page = page_size();
    // One page more than asked is mapped and then given back, which leaves a hole right after the
    // readable bytes. With 4096-byte pages and 8192 readable, 12288 bytes are mapped and the last
    // 4096 unmapped. The rest stays mapped after the return, since the caller reads it later.
    auto* area = static_cast<unsigned char*>(
        mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (area == MAP_FAILED) fail("mmap");
    for (std::size_t i = 0; i < readable; ++i) area[i] = 'a';
    munmap(area + readable, page);
    // Offsets in /proc/self/mem are addresses, so the area's address is where reading has to
    // start.
    return {"/proc/self/mem", static_cast<long long>(reinterpret_cast<std::uintptr_t>(area))};
}

bool death_tests_fork() { return true; }

bool make_symlink(const std::string& target, const std::string& path) {
    return symlink(target.c_str(), path.c_str()) == 0;
}

temporary_directory::temporary_directory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp creates the directory and writes the name it chose over the X's in place, so the
    // pattern is the real path only after this call.
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
}

}  // namespace support
