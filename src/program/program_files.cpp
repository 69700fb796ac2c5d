#include "program/program_files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/program/files.h"
#include "host/program/process.h"
#include "host/program/program_path.h"
#include "host/program/text_stream.h"

namespace halvetor {

code_table translation_table;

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
    const char* const why = fd < 0 ? host::why_open_failed() : "";
    if (!host::attach_input_file(translation_file, fd, host::buffer_for_tables(),
                                 cannot_open_message, translation_file_path)) {
        const char* values[2] = {translation_file_path, why};
        host::fail("Couldn't open translation file: \"%s\"%s\n", values, 2);
    }
    loaded_file_known = host::regular_file_identity(fd, loaded_file);
    read_translation_records(translation_table, [] { return host::get_byte(translation_file); });
}

bool is_translation_file(const char* name, const host::file_identity& file) {
    host::file_identity table;
    return host::regular_file_identity_in(host::translation_files_directory(), name, table) &&
           table == file;
}

bool is_loaded_translation_file(const host::file_identity& file) {
    return loaded_file_known && loaded_file == file;
}

namespace {

// More than any sound word file holds (the largest shipped is some
// 170 KB): a word file that is larger, or never ends (a link to
// /dev/zero), is refused before it takes the memory of the run.
constexpr std::uint64_t word_file_limit = std::uint64_t{64} << 20;

// The bytes of a file as they stand, into `bytes`, a buffer at a time, up
// to a 0x1A (where the text ends, so nothing after it is read); false
// where the file holds more than word_file_limit bytes before that. The
// text rules are the word file parser's own (read_word_file_bytes), as the
// library reads the same files.
bool read_all(host::text_input& file, word_vector<unsigned char>& bytes) {
    std::uint64_t read = 0;
    while (file.pos != file.end || host::refill(file)) {
        const unsigned char* const from = file.pos;
        const void* const mark = std::memchr(from, host::end_of_file_mark,
                                             static_cast<std::size_t>(file.end - from));
        const unsigned char* const stop = mark ? static_cast<const unsigned char*>(mark) : file.end;
        read += static_cast<std::uint64_t>(stop - from);
        if (read > word_file_limit) return false;
        bytes.insert(bytes.end(), from, stop);
        if (mark != nullptr) return true;
        file.pos = file.end;
    }
    return true;
}

}  // namespace

void read_word_file(const char* name, const word_file_form& form, word_table& table) {
    const std::string path = std::string(TRANSLATIONSFILESDIR) + name;
    constexpr const char* cannot_open = "Couldn't open word file \"%s\"\n";
    // Opened in the directory, as the translation file is.
    host::text_input file;
    const int fd = host::open_in_directory(host::translation_files_directory(), name);
    const char* const why = fd < 0 ? host::why_open_failed() : "";
    if (!host::attach_input_file(file, fd, host::buffer_for_tables(), cannot_open, path.c_str())) {
        const char* values[2] = {path.c_str(), why};
        host::fail("Couldn't open word file \"%s\"%s\n", values, 2);
    }
    word_vector<unsigned char> bytes;
    if (!read_all(file, bytes)) {
        host::fail("Word file \"%s\" is larger than 64 MiB, more than any word file holds\n",
                   path.c_str());
    }
    host::close_file(file.fd);
    word_file_error error{0, nullptr};
    if (read_word_file_bytes(bytes.data(), bytes.size(), form, table, error)) return;
    const std::string line = std::to_string(error.line);
    const char* values[3] = {path.c_str(), line.c_str(), error.reason};
    host::print_message("Word file \"%s\", line %s: %s\n", values, 3);
    host::exit_process(1);
}

}  // namespace halvetor
