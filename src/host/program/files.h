// Opening, closing and telling apart the files behind descriptors: the part
// of file access that differs between hosts (files_posix.cpp,
// files_windows.cpp). Paths are UTF-8 bytes on every host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvetor {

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

// A directory that files are opened in by name: on POSIX through a
// descriptor of it (openat), so that the length of its own path does not
// count against the system's limit; on Windows by its path, in the long
// form where it is long.
struct directory {
    const char* path = "";  // up to and including its final separator; "" is the current one
    int fd = -1;            // POSIX: a descriptor of it, or -1 where it cannot be opened
    int open_error = 0;     // POSIX: errno of the failed open, given again by each open in it
};

// The directory at `path` (kept, not copied), made ready for the two
// calls below; a directory that cannot be opened makes every open in it fail.
directory open_directory(const char* path);

// A descriptor of the file `name` in the directory opened for reading, or -1.
int open_in_directory(const directory& place, const char* name);

// Right after an open that failed: ": too many open files" where it failed
// for lack of descriptors (the process's or the system's), which the user
// can mend by closing some or raising the limit; "" for any other reason,
// which the file's message alone says. It follows the file's name in the
// message.
const char* why_open_failed();

// The identity of the regular file `name` in the directory; false for
// anything else, and where it cannot be read.
bool regular_file_identity_in(const directory& place, const char* name, file_identity& identity);

// Whether a read of the descriptor would return at once: bytes, the end of
// the input or an error are there. False where the read would wait for its
// input, and where the host cannot tell.
bool ready_to_read(int fd);

// A descriptor left non-blocking by the program's parent gives EAGAIN where
// it would wait: this waits until it can be read (or written), and gives
// false where the host cannot wait so.
bool wait_until_ready(int fd, bool for_writing);

// Reads up to `size` bytes at `offset` of the file, leaving the
// descriptor's own position alone; the count, 0 at the end, -1 on an error.
long long read_at(int fd, unsigned char* buffer, std::size_t size, std::uint64_t offset);

// The size of the regular file behind the descriptor; false where there is
// no such file.
bool regular_file_size(int fd, std::uint64_t& size);

// Where in its file the descriptor stands (a file handed over part-read);
// 0 where it has no position, as a pipe.
std::uint64_t current_position(int fd);

// The identity of the regular file behind the descriptor or at the path;
// false for anything else, and wherever the identity cannot be read.
bool regular_file_identity(int fd, file_identity& identity);
bool regular_file_identity(const char* path, file_identity& identity);

}  // namespace host

}  // namespace halvetor
