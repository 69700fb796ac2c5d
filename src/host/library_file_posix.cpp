// Built into the shared library alone (cmake/install_library.cmake): it
// tells the library's code that it lies in a file of its own, and how its
// tables lie from there, so that an install moved to any prefix finds its
// own tables (file_bytes_posix.cpp). The static library goes without it.
#include "host/file_bytes.h"

namespace halvetor {

#ifndef HALVETOR_TABLES_FROM_LIBRARY
#error "HALVETOR_TABLES_FROM_LIBRARY, the path from the library's directory to its tables, is not set"
#endif

namespace host {

namespace {

// An address of the library's own code, which the kernel's list of the
// process's mappings places in the library's file.
void library_code() {}

const shared_library_file this_library{reinterpret_cast<std::uintptr_t>(&library_code),
                                       HALVETOR_TABLES_FROM_LIBRARY};

// Runs when the library is loaded, before any of its functions is called.
const struct registration {
    registration() { shared_library = &this_library; }
} registered;

}  // namespace

}  // namespace host

}  // namespace halvetor
