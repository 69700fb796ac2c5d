// Whole files read into memory, for the library, which reads its tables
// where its caller says: no stream, no message, no end of the process, and
// safe in any thread. Where the hosts differ: file_bytes_posix.cpp,
// file_bytes_windows.cpp.
#pragma once

#include "host/allocation.h"

namespace host {

// Reads the whole regular file at `path` (UTF-8) into `bytes`; false where
// it cannot be opened or read, or is a directory. A failed allocation
// throws std::bad_alloc.
bool read_file_bytes(const char* path, byte_vector& bytes);

// Reads the file `name` in `directory` ("" for the current one), whose
// joined path is `path`, as read_file_bytes does. On POSIX the file is
// opened through a descriptor of the directory, so that a directory with a
// path near the system's limit still has its files read (as the program
// opens its tables); the other hosts open `path`.
bool read_file_bytes_in(const char* directory, const char* name, const char* path,
                        byte_vector& bytes);

// The directory the library's translation files and word files are
// installed in, with its final separator: fixed when the library is built,
// or on Windows the folder of the library (or program) itself. Empty where
// it cannot be told.
const char* installed_tables_directory();

}  // namespace host
