#include "program/command_line.h"

#include <cstdint>
#include <cstring>

#include "program/program_files.h"
#include "program/stream_conversion.h"
#include "program/substitute_settings.h"
#include "program/word_switch.h"
#include "conversion/converters.h"
#include "conversion/words/word_table.h"
#include "host/program/files.h"
#include "host/program/process.h"
#include "host/program/program_path.h"
#include "host/program/text_stream.h"
#include "mapping/codings.h"

namespace halvetor {

namespace {

constexpr const char* version_text = "Halvetor Version 0.11";
constexpr const char* help_text = "There is no help so far!\n";
constexpr const char* usage_text =
    "Wrong number of arguments.\n"
    "\n"
    "Usage:\n"
    "    halvetor -version   Gives you the current version.\n"
    "\n"
    "    halvetor <coding1> infile <coding2> outfile\n"
    "                   Converts from one coding to another.\n"
    "                   Infile and outfile can be either a\n"
    "                   filename or \"-\", meaning stdin or\n"
    "                   stdout.  The codings are \"-jis\",\n"
    "                   \"-ibm\", \"-gb\", and \"-big\".\n";

constexpr const char* standard_stream_word = "-";

host::text_input input_stream;
host::text_output output_stream;

bool is_standard_stream(const char* argument) {
    return std::strcmp(argument, standard_stream_word) == 0;
}

void open_standard_output() {
    host::attach_output(output_stream, 1, host::buffer_for_output(), standard_stream_word);
}

void print_help() { host::print_formatted(output_stream, help_text, nullptr, 0); }

[[noreturn]] void answer_one_argument(const char* argument) {
    if (std::strcmp(argument, "-version") == 0) {
        open_standard_output();
        const char* values[2] = {program_name, version_text};
        host::print_formatted(output_stream, "%s: %s\n", values, 2);
    } else if (std::strcmp(argument, "-help") == 0) {
        open_standard_output();
        print_help();
    }
    host::exit_process(0);
}

void open_input(const char* argument) {
    const char* read_failure = "Couldn't read input file: \"%s\"\n";
    if (is_standard_stream(argument)) {
        host::attach_input(input_stream, 0, host::buffer_for_input(), read_failure, argument);
    } else {
        const int fd = host::open_for_reading(argument);
        const char* const why = fd < 0 ? host::why_open_failed() : "";
        if (!host::attach_input_file(input_stream, fd, host::buffer_for_input(), read_failure,
                                     argument)) {
            const char* values[2] = {argument, why};
            host::fail("Couldn't open input file: \"%s\"%s\n", values, 2);
        }
    }
}

// Which kind of the files the program keeps in its directory the file is;
// the table loaded counts as a translation file, wherever it lies. All are
// told by their identity, whatever name or link the output gives.
enum class kept_file { none, translation_file, word_file };

kept_file kept_file_of(const host::file_identity& file) {
    if (is_loaded_translation_file(file)) return kept_file::translation_file;
    for (int number = 0; number < program_file_count; ++number) {
        if (is_translation_file(program_file_names[number], file)) {
            return is_word_file(static_cast<program_file>(number)) ? kept_file::word_file
                                                                   : kept_file::translation_file;
        }
    }
    return kept_file::none;
}

// The regular file the output names, if it names one already.
bool identify_output(const char* output_argument, host::file_identity& output) {
    return is_standard_stream(output_argument) ? host::regular_file_identity(1, output)
                                               : host::regular_file_identity(output_argument, output);
}

// Writing into the file being read would destroy it (the output is cut to
// length 0 first) or never end (appending to it), and writing into a
// translation file or a word file would cut it, so that every later run
// converts through an empty table or without its words. Each stops the run
// before the output is opened.
void refuse_output_that_destroys_input(const char* output_argument) {
    host::file_identity output;
    if (!identify_output(output_argument, output)) return;
    host::file_identity input;
    if (host::regular_file_identity(input_stream.fd, input) && input == output) {
        host::fail("Input and output are the same file: \"%s\"\n", output_argument);
    }
    const kept_file kept = kept_file_of(output);
    if (kept != kept_file::none) {
        host::fail(kept == kept_file::word_file ? "Output would overwrite a word file: \"%s\"\n"
                                                : "Output would overwrite a translation file: \"%s\"\n",
                   output_argument);
    }
}

void open_output(const char* argument) {
    if (is_standard_stream(argument)) {
        open_standard_output();
    } else if (!host::open_output_file(output_stream, argument, host::buffer_for_output(),
                                       argument)) {
        // Straight after the failed open, which is what the reason tells of.
        const char* values[2] = {argument, host::why_open_failed()};
        host::fail("Couldn't open output file: \"%s\"%s\n", values, 2);
    }
}

// The number in decimal digits, written into `digits` (room for 21 bytes).
const char* decimal(std::uint64_t number, char* digits) {
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    digits[count] = '\0';
    return digits;
}

// A 0x1A ends the input as it ended DOS text; where it cut a file short,
// the user is told how much was left unread.
void report_input_ended_early() {
    std::uint64_t offset;
    std::uint64_t unread;
    if (!host::ended_early_by_mark(input_stream, offset, unread)) return;
    char offset_digits[24];
    char unread_digits[24];
    const char* values[2] = {decimal(offset, offset_digits), decimal(unread, unread_digits)};
    host::print_message("Input ended at a byte 0x1A at offset %s; %s more bytes were not read\n",
                        values, 2);
}

// Everything that can end the run without converting comes before the
// output is opened, so that a run which cannot convert leaves an existing
// output file as it was: the input, the coding words, the translation file
// and the word file, then the files the output must not be.
[[noreturn]] void convert(char** argv) {
    if (!host::program_path_found()) {
        host::fail("Couldn't find the program's own directory, which holds its translation "
                   "files\n");
    }
    open_input(argv[2]);
    const converter_row* row = find_converter_row(argv[1], argv[3]);
    // The table and the words are read before the first byte of input, so a
    // missing or broken file ends the run with nothing read and nothing
    // written.
    const bool takes_words = row != nullptr && convert_by_words && row->words.file != nullptr;
    word_table words;
    if (row != nullptr && row->translation_file != nullptr) read_translation_table(row->translation_file);
    if (takes_words) read_word_file(row->words.file, row->words.form, words);
    refuse_output_that_destroys_input(argv[4]);
    open_output(argv[4]);
    host::write_out_before_waiting(input_stream, output_stream);
    if (row == nullptr) {
        host::print_message("Unknown coding scheme(s)\n");
        host::exit_process(0);
    }
    if (takes_words) {
        convert_stream_with_words(input_stream, output_stream, row->settings, words);
    } else {
        convert_stream(input_stream, output_stream, row->settings);
    }
    report_input_ended_early();
    host::exit_process(0);
}

}  // namespace

[[noreturn]] void run_command_line(int argc, char** argv) {
    host::end_runs_out_of_memory_with_message();
    host::prepare_standard_streams();
    host::find_program_path(argc > 0 ? argv[0] : nullptr);
    setup_missing_chars_to_use();
    setup_word_switch();
    if (argc == 2) answer_one_argument(argv[1]);
    if (argc == 5) convert(argv);
    const char* usage = usage_text;
    host::print_message("%s\n", usage);
    host::exit_process(1);
}

}  // namespace halvetor
