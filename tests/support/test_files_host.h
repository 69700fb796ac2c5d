// The calls test_files.cpp builds on, one file per host
// (test_files_posix.cpp, test_files_windows.cpp). Each throws on failure.
#pragma once

#include <cstddef>
#include <string>

namespace support::host_files {

[[noreturn]] void fail(const char* call);

void write_all(int fd, const unsigned char* data, std::size_t size);
void cut_to_length_zero(int fd);
// Both ends of a new pipe with room for at least `size` bytes.
void open_pipe(int ends[2], std::size_t size);
// A file created or cut to length 0 for writing.
int create_file(const std::string& path);
void close_file(int fd);

}  // namespace support::host_files
