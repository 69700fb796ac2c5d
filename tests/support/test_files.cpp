// What the test files are, on every host, built on the host's calls.
#include "test_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "test_files_host.h"

namespace support {

using namespace host_files;

// Reads errno, so it has to be called straight after the failed call, before another call can
// change the value.
[[noreturn]] void host_files::fail(const char* call) {
    throw std::runtime_error(std::string(call) + " failed: " + std::strerror(errno));
}

bytes to_bytes(std::string_view text) { return bytes(text.begin(), text.end()); }

int memory_file(const bytes& contents) {
    const int fd = empty_memory_file();
    write_all(fd, contents.data(), contents.size());
    // Writing left the offset at the end, where a first read would find nothing.
    seek_to(fd, 0);
    return fd;
}

int memory_file(std::string_view contents) { return memory_file(to_bytes(contents)); }

void refill_memory_file(int fd, const bytes& contents) {
    cut_to_length_zero(fd);
    // Cutting the file does not move the offset. If an earlier run had read 5 bytes, writing
    // without this seek would put five zero bytes before the new contents.
    seek_to(fd, 0);
    write_all(fd, contents.data(), contents.size());
    seek_to(fd, 0);
}

int pipe_holding(const bytes& contents) {
    int ends[2];
    open_pipe(ends, contents.size());
    write_all(ends[1], contents.data(), contents.size());
    close_file(ends[1]);
    return ends[0];
}

temporary_directory::~temporary_directory() {
    // Taking an error code keeps the destructor from throwing; a directory that cannot be removed
    // is left behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void temporary_directory::write_file(const std::string& name, const bytes& contents) const {
    const int fd = create_file(path_ + "/" + name);
    write_all(fd, contents.data(), contents.size());
    close_file(fd);
}

}  // namespace support
