// Files for the in-process tests and the fuzz harnesses: files in memory to
// stand for a stream's input or output, pipes holding a few bytes, and
// temporary directories. A system call that fails throws, which a test
// reports as a failure and a fuzz harness as a crash.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace support {

using bytes = std::vector<unsigned char>;

bytes to_bytes(std::string_view text);

// A file in memory holding `contents`, its offset at the start.
int memory_file(const bytes& contents);
int memory_file(std::string_view contents);
// An empty file in memory to write into.
int empty_memory_file();
// Makes a memory file hold `contents` alone, its offset at the start, so
// that one file serves many runs.
void refill_memory_file(int fd, const bytes& contents);
// The whole contents of a file descriptor, read from offset 0 whatever its
// offset.
bytes contents_of(int fd);

// A pipe whose read end is returned; the contents are written and the write
// end closed, so the reader meets the end after them (contents must fit the
// pipe's buffer).
int pipe_holding(const bytes& contents);

// What only some hosts have; each helper says so where this host has not.
//
// A descriptor of a directory, open for reading (Linux opens one; its reads
// fail), or -1.
int directory_descriptor();

// A source whose reads give `readable` bytes 'a', then fail: the process's
// own memory through /proc/self/mem, a mapped area followed by an unmapped
// page; `readable` is a whole number of pages. Null path where the host has
// no such source.
struct failing_source {
    const char* path;
    long long offset;  // where the area starts; see seek_to
};
failing_source source_failing_after(std::size_t readable);
std::size_t page_size();
void seek_to(int fd, long long offset);

// Whether a death test's child is a fork of the test, with its descriptors
// and files (POSIX hosts). On Windows gtest starts the test anew in a new
// process instead, which makes descriptors and temporary files of its own:
// a test that checks what the child did to its own ones skips there.
bool death_tests_fork();

// Makes `path` a symbolic link to `target`; false where the host makes none.
bool make_symlink(const std::string& target, const std::string& path);

// A fresh directory under the system's temporary directory, its name
// starting with `prefix`, removed with everything in it when the object goes.
class temporary_directory {
public:
    explicit temporary_directory(const std::string& prefix = "halvetor_test_");
    ~temporary_directory();
    temporary_directory(const temporary_directory&) = delete;
    temporary_directory& operator=(const temporary_directory&) = delete;
    const std::string& path() const { return path_; }
    // Creates or replaces a file in the directory.
    void write_file(const std::string& name, const bytes& contents) const;

private:
    std::string path_;
};

}  // namespace support
