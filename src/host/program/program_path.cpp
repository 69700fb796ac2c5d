/*
 * Turns the running program's path into the directory text that translation files are looked up
 * by, and keeps one opened handle for that directory. Both functions that rewrite the text drop
 * the handle, so the next translation_files_directory() call opens the new place.
 */
#include "host/program/program_path.h"

#include <cstring>

namespace halvetor {

const char* program_name = "";
char TRANSLATIONSFILESDIR[host::path_capacity];

namespace host {

namespace {

char program_path_storage[path_capacity];
bool found;
directory opened_directory;
bool directory_opened;

void forget_directory() {
    if (directory_opened && opened_directory.fd >= 0) close_file(opened_directory.fd);
    directory_opened = false;
}

// Copies at most path_capacity - 1 bytes of text, then the terminator.
void copy_cut(char* target, const char* text, std::size_t length) {
    if (length >= path_capacity) length = path_capacity - 1;
    std::memcpy(target, text, length);
    target[length] = '\0';
}

}  // namespace

void find_program_path(const char* argv0) {
    // argv[0] first, so that even a failure on the way has a prefix.
    program_name = argv0 != nullptr ? argv0 : "";
    found = running_program_path(argv0, program_path_storage);
    forget_directory();
    if (!found) {
        TRANSLATIONSFILESDIR[0] = '\0';
        return;
    }
    program_name = program_path_storage;
    std::size_t length = 0;
    // Each pass steps just past one separator, so length ends behind the last: "/usr/lib/x" gives
    // 1, 5, then 9, which copies "/usr/lib/". Without a separator it stays 0 and the directory is
    // empty.
    for (const char* p = program_name; (p = std::strpbrk(p, directory_separators)) != nullptr;) {
        length = static_cast<std::size_t>(++p - program_name);
    }
    copy_cut(TRANSLATIONSFILESDIR, program_name, length);
}

bool program_path_found() { return found; }

const directory& translation_files_directory() {
    if (!directory_opened) {
        opened_directory = open_directory(TRANSLATIONSFILESDIR);
        // Set whatever the opening gave, so a failed one is not retried until forget_directory()
        // clears this.
        directory_opened = true;
    }
    return opened_directory;
}

void set_translation_files_directory(const char* path) {
    copy_cut(TRANSLATIONSFILESDIR, path, std::strlen(path));
    found = true;
    forget_directory();
}

}  // namespace host

}  // namespace halvetor
