// The program's own path and the directory of its translation files, held
// in static storage: they are found before anything else and must be there
// for a message about memory, so finding them takes nothing from the heap.
#pragma once

#include <cstddef>

namespace host {

// Room for a path and its terminator. The kernel refuses longer paths, so a
// directory cut to this length can name no other file than the one meant.
constexpr std::size_t path_capacity = 4096 + 1;

}  // namespace host

// The absolute path of the running program file, or argv[0] as passed where
// the system gives none; every prefixed message begins with it.
extern const char* program_name;

// The directory part of program_name up to and including its last
// separator, or empty for a path without one. Translation file names are
// appended to it.
extern char TRANSLATIONSFILESDIR[host::path_capacity];

namespace host {

// Sets program_name and TRANSLATIONSFILESDIR for the program started with
// argv0 (which may be null).
void find_program_path(const char* argv0);

// For tests: translation files are looked up in `directory`, which ends
// with its separator.
void set_translation_files_directory(const char* directory);

// The host's parts. The bytes that end a directory's name in a path: '/',
// and on Windows '\' too.
extern const char directory_separators[];

// Writes the real path of the running program file into
// `path` (path_capacity bytes) and gives true, or gives false where it
// cannot be had.
bool running_program_path(const char* argv0, char* path);

}  // namespace host
