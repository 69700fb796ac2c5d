// Opening, closing and telling apart the files behind descriptors: the part
// of file access that differs between hosts (files_posix.cpp,
// files_windows.cpp). Paths are UTF-8 bytes on every host.
#pragma once

#include <cstdint>

namespace host {

// A descriptor of the named file opened for reading, or -1. The descriptor
// is not inherited by programs the process would start.
int open_for_reading(const char* path);

// A descriptor of the named file created or cut to length 0 for writing,
// or -1.
int open_for_writing(const char* path);

// Closes the descriptor; false when the close reports a failure (a write
// that the system held back and could not do).
bool close_file(int fd);

enum class file_kind { unknown, regular, directory, other };

// What lies behind the descriptor; unknown where the system does not say.
file_kind kind_of(int fd);

// Tells one regular file from every other for as long as both exist: the
// same pair of numbers is the same file, whichever name or link reached it.
struct file_identity {
    std::uint64_t volume;
    std::uint64_t index;
};

inline bool operator==(const file_identity& a, const file_identity& b) {
    return a.volume == b.volume && a.index == b.index;
}

// Whether a read of the descriptor would return at once: bytes, the end of
// the input or an error are there. False where the read would wait for its
// input, and where the host cannot tell.
bool ready_to_read(int fd);

// The identity of the regular file behind the descriptor or at the path;
// false for anything else, and wherever the identity cannot be read.
bool regular_file_identity(int fd, file_identity& identity);
bool regular_file_identity(const char* path, file_identity& identity);

}  // namespace host
