// Helpers for the in-process stream cases: files in memory, temporary
// directories and the buffer sizes every case runs with.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace fixtures {

using bytes = std::vector<unsigned char>;

bytes to_bytes(const std::string& text);

// The sizes a stream's system calls are cut to: one, two and three bytes put
// every byte of a short case on a buffer boundary; the last is the normal
// buffer.
constexpr std::size_t normal_buffer = std::numeric_limits<std::size_t>::max();
inline const std::size_t buffer_sizes[] = {1, 2, 3, normal_buffer};

std::string buffer_size_name(std::size_t size);

// A regular expression that matches `text` literally.
std::string matching_text(const std::string& text);

// A file in memory holding `contents`, its offset at the start.
int memory_file(const bytes& contents);
// An empty file in memory to write into.
int empty_memory_file();
// The whole contents of a file descriptor, read from offset 0.
bytes contents_of(int fd);

// A pipe whose read end is returned; the contents are written and the write
// end closed, so the reader meets the end after them (contents must fit the
// pipe's buffer).
int pipe_holding(const bytes& contents);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class temporary_directory {
public:
    temporary_directory();
    ~temporary_directory();
    temporary_directory(const temporary_directory&) = delete;
    temporary_directory& operator=(const temporary_directory&) = delete;
    const std::string& path() const { return path_; }
    void write_file(const std::string& name, const bytes& contents) const;

private:
    std::string path_;
};

}  // namespace fixtures
