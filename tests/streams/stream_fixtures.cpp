#include "stream_fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fixtures {

bytes to_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

std::string buffer_size_name(std::size_t size) {
    return size == normal_buffer ? std::string("Normal") : "Size" + std::to_string(size);
}

std::string matching_text(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

namespace {

void write_all(int fd, const bytes& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n <= 0) throw std::runtime_error("write failed");
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int empty_memory_file() {
    const int fd = memfd_create("stream_case", MFD_CLOEXEC);
    if (fd < 0) throw std::runtime_error("memfd_create failed");
    return fd;
}

int memory_file(const bytes& contents) {
    const int fd = empty_memory_file();
    write_all(fd, contents);
    lseek(fd, 0, SEEK_SET);
    return fd;
}

bytes contents_of(int fd) {
    bytes result;
    unsigned char block[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(fd, block, sizeof block, offset);
        if (n < 0) throw std::runtime_error("pread failed");
        if (n == 0) return result;
        result.insert(result.end(), block, block + n);
        offset += n;
    }
}

int pipe_holding(const bytes& contents) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    write_all(ends[1], contents);
    close(ends[1]);
    return ends[0];
}

temporary_directory::temporary_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvetor_streams_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temporary_directory::~temporary_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void temporary_directory::write_file(const std::string& name, const bytes& contents) const {
    std::ofstream file(path_ + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
}

}  // namespace fixtures
