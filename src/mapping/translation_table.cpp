#include "mapping/translation_table.h"

#include <cstdlib>
#include <cstring>

#include "host/files.h"
#include "host/program_path.h"
#include "host/process.h"
#include "host/text_stream.h"

code_value translation_table[translation_table_entries][2];

namespace {

constexpr const char* cannot_open_message = "Couldn't open translation file: \"%s\"\n";

// The path lives until the process ends, as the open file does.
char* translation_file_path;

host::text_input translation_file;
// The file loaded, told by its identity; the output may be it by any name.
host::file_identity loaded_file;
bool loaded_file_known;

char* make_translation_file_path(const char* name) {
    const std::size_t directory_length = std::strlen(TRANSLATIONSFILESDIR);
    const std::size_t name_length = std::strlen(name);
    char* path = static_cast<char*>(std::malloc(directory_length + name_length + 1));
    if (path == nullptr) host::fail_for_memory();
    std::memcpy(path, TRANSLATIONSFILESDIR, directory_length);
    std::memcpy(path + directory_length, name, name_length + 1);
    return path;
}

// A run loads once; a process that loads again (the tests, the fuzzers)
// gives back the earlier file and path first, so neither piles up.
void release_translation_file() {
    if (translation_file.fd >= 0) host::close_file(translation_file.fd);
    translation_file.fd = -1;
    loaded_file_known = false;
    std::free(translation_file_path);
    translation_file_path = nullptr;
}

}  // namespace

void read_translation_table(const char* name) {
    release_translation_file();
    translation_file_path = make_translation_file_path(name);
    // Opened in the directory, not by the whole path, which may be longer
    // than the system takes. A file that can be opened but not read (a
    // directory, a read that fails part-way) is refused with the same message
    // as one that cannot be opened.
    const int fd = host::open_in_directory(host::translation_files_directory(), name);
    if (!host::attach_input_file(translation_file, fd, host::buffer_for_tables(),
                                 cannot_open_message, translation_file_path)) {
        host::fail(cannot_open_message, translation_file_path);
    }
    loaded_file_known = host::regular_file_identity(fd, loaded_file);
    // Three bytes a record: the two target bytes, then a separator that is
    // thrown away. Only the separator's read decides the end, so a record cut
    // short keeps -1 in the values it lacks. Reading stops at the last entry,
    // so an oversize file (or one that never ends) cannot reach past the table.
    for (int n = 1; n <= last_translation_entry; ++n) {
        translation_table[n][0] = host::get_byte(translation_file);
        translation_table[n][1] = host::get_byte(translation_file);
        if (host::get_byte(translation_file) == end_of_stream) break;
    }
}

bool is_translation_file(const char* name, const host::file_identity& file) {
    host::file_identity table;
    return host::regular_file_identity_in(host::translation_files_directory(), name, table) &&
           table == file;
}

bool is_loaded_translation_file(const host::file_identity& file) {
    return loaded_file_known && loaded_file == file;
}

void find_gb_big_code(code_value lead, code_value trail, code_value* first, code_value* second) {
    if (!is_row_94_code(lead, trail)) {
        *first = no_equivalent_mark;
        *second = no_equivalent_mark;
        return;
    }
    const code_value* entry = translation_table[row_94_entry_number(lead, trail)];
    *first = entry[0];
    *second = entry[1];
}

void find_big_gb_code(code_value lead, code_value trail, code_value* first, code_value* second) {
    if (!is_big_5_code(lead, trail)) {
        *first = no_equivalent_mark;
        *second = no_equivalent_mark;
        return;
    }
    const code_value* entry = translation_table[big_5_entry_number(lead, trail)];
    *first = entry[0];
    *second = entry[1];
}
