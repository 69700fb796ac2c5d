// The browser has no files: the web page gives the library its tables'
// bytes (halvetor_open_tables), and halvetor_open finds nothing to read.
#include "host/file_bytes.h"

namespace halvetor {

namespace host {

bool read_file_bytes(const char*, byte_vector&) { return false; }

bool read_file_bytes_in(const char*, const char*, const char*, byte_vector&) { return false; }

const char* installed_tables_directory() { return ""; }

}  // namespace host

}  // namespace halvetor
