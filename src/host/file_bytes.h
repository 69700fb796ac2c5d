// Whole files read into memory, for the library, which reads its tables
// where its caller says: no stream, no message, no end of the process, and
// safe in any thread. Where the hosts differ: file_bytes_posix.cpp,
// file_bytes_windows.cpp.
#pragma once

#include <cstdint>

#include "host/allocation.h"

namespace halvetor {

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
// installed in, with its final separator. The shared library on Linux: the
// directory its tables were installed in relative to the library's own
// file, as the kernel names that file; where it cannot be told (no /proc),
// and for the static library, which has no file of its own once linked
// into a program, the directory fixed when the library was built. On
// Windows the folder of the library (or of the program that has it built
// in). Empty where it cannot be told.
const char* installed_tables_directory();

// Where the shared library lies, set when it is loaded by the one file that
// only the shared library holds (library_file_posix.cpp); null in a program
// linked with the static library. `code` is the address of a function of
// the library's own code, `tables` the path from the library's directory to
// its tables' directory, with its final separator ("../halvetor/").
struct shared_library_file {
    std::uintptr_t code;
    const char* tables;
};
extern const shared_library_file* shared_library;

}  // namespace host

}  // namespace halvetor
