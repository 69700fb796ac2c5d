// The program's own path and the directory of its translation files.
#pragma once

#include <string>

// The absolute path of the running program file; every prefixed message
// begins with it.
extern std::string program_name;

// The directory part of program_name up to and including its last '/', or
// empty for a path without one. Translation file names are appended to it.
extern std::string TRANSLATIONSFILESDIR;

namespace host {

// The path of the running program file as the system knows it, symlinks
// resolved; argv[0] where the system gives nothing.
std::string running_program_path(const char* argv0);

}  // namespace host
