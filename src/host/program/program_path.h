// The program's own path and the directory of its translation files, held
// in static storage: they are found before anything else and must be there
// for a message about memory, so finding them takes nothing from the heap.
#pragma once

#include <cstddef>

#include "host/program/files.h"

namespace halvetor {

namespace host {

// Room for a path and its terminator. The kernel refuses longer paths, so a
// directory cut to this length can name no other file than the one meant.
constexpr std::size_t path_capacity = 4096 + 1;

}  // namespace host

// The absolute path of the running program file, or argv[0] as passed where
// it cannot be found; every prefixed message begins with it.
extern const char* program_name;

// The directory part of program_name up to and including its last
// separator, or empty where the program was not found. Translation file
// names are appended to it in messages; the files are opened through
// host::translation_files_directory().
extern char TRANSLATIONSFILESDIR[host::path_capacity];

namespace host {

// Sets program_name and TRANSLATIONSFILESDIR for the program started with
// argv0 (which may be null).
void find_program_path(const char* argv0);

// Whether the program's own file was found. Where it was not, its
// translation files cannot be told from any others: a conversion ends
// before it opens a file.
bool program_path_found();

// TRANSLATIONSFILESDIR, opened on first use and kept open for the run.
const directory& translation_files_directory();

// For tests: translation files are looked up in `directory`, which ends
// with its separator.
void set_translation_files_directory(const char* directory);

// The host's parts. The bytes that end a directory's name in a path: '/',
// and on Windows '\' too.
extern const char directory_separators[];

// Writes the real path of the running program file into `path`
// (path_capacity bytes) and gives true, or gives false where it cannot be
// had. Never found from argv[0], which the caller chooses freely.
bool running_program_path(const char* argv0, char* path);

}  // namespace host

}  // namespace halvetor
