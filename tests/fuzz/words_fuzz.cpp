// Fuzzes the word layer. The first bytes choose a conversion that takes
// words, the stream buffer size, line feeds in the table, the substitute, the character at which the
// loop takes the buffer's side, and the word file: the
// hand-made one of overlapping words (AB, BCD, ABCD and CX), whose letters
// the text then holds as the bytes F0 to F4, or one made of the input's
// bytes. The rest is the text. A word file that parses must give, at the
// chosen buffer size and at the normal one, the output of the plain greedy
// parse of the whole input (word_reference.h); one that does not must say
// which line and why.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "program/stream_conversion.h"
#include "conversion/conversion_loop.h"
#include "conversion/converters.h"
#include "fuzz_support.h"
#include "host/program/text_stream.h"
#include "program/program_files.h"
#include "mapping/translation_table.h"
#include "program/substitute_settings.h"
#include "substitutes/missing_chars.h"
#include "word_reference.h"
#include "conversion/words/word_loop.h"
#include "conversion/words/word_table.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

using fuzz::bytes;

constexpr std::size_t normal_size = std::numeric_limits<std::size_t>::max();

const unsigned char substitutes[][2] = {{0x21, 0x7E}, {0xA1, 0xBD}, {0x0A, 0x0A}, {0x0A, 'x'}};

// Entries that tell the codes apart, the mark among them, and when asked
// line feeds (the loop then writes pairs one by one, never whole blocks).
void fill_table(bool with_line_feeds) {
    for (int n = 0; n < translation_table_entries; ++n) {
        translation_table[n][0] = static_cast<code_value>(n % 13 == 0 ? no_equivalent_mark : 0xA1 + n % 94);
        translation_table[n][1] =
            static_cast<code_value>(with_line_feeds && n % 17 == 0 ? 0x0A : 0xA1 + n / 94 % 94);
    }
}

std::vector<const converter_row*> rows_with_words() {
    std::vector<const converter_row*> rows;
    for (const converter_row& row : converter_table) {
        if (row.words.file != nullptr) rows.push_back(&row);
    }
    return rows;
}

host::text_input input;
host::text_output output;
int input_file = -1;
int output_file = -1;

std::string convert(const converter_row& row, const word_table& words, const std::string& text,
                    std::size_t buffer_size) {
    support::refill_memory_file(input_file, support::to_bytes(text));
    support::refill_memory_file(output_file, {});
    host::set_stream_buffer_size(buffer_size);
    host::attach_input(input, input_file, host::buffer_for_input(),
                       "Couldn't read input file: \"%s\"\n", "fuzz input");
    host::attach_output(output, output_file, host::buffer_for_output(), "fuzz output");
    convert_stream_with_words(input, output, row.settings, words);
    host::flush(output);
    host::set_stream_buffer_size(normal_size);
    const bytes written = support::contents_of(output_file);
    return std::string(written.begin(), written.end());
}

bytes as_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static const std::vector<const converter_row*> rows = rows_with_words();
    if (input_file < 0) {
        fuzz::prepare_process();
        input_file = support::empty_memory_file();
        output_file = support::empty_memory_file();
    }
    const converter_row& row = *rows[data[0] % rows.size()];
    const std::size_t buffer_size = fuzz::buffer_size_for(data[1] & 0x7F);
    fill_table((data[1] & 0x80) != 0);
    const bool file_from_input = (data[2] & 1) != 0;
    const unsigned char* substitute = substitutes[(data[2] >> 1) % 4];
    // The buffer's side of the loop takes over after 0 to 49 characters,
    // or as in a real run.
    const long takeover = data[2] >> 3;
    set_characters_before_table(takeover == 31 ? -1 : takeover * takeover / 20);
    for (auto& pair : default_missing_char_codes) {
        pair[0] = substitute[0];
        pair[1] = substitute[1];
    }
    std::size_t at = 3;
    std::string file;
    std::string text;
    if (file_from_input) {
        std::size_t length = 0;
        if (size >= 5) {
            length = data[3] | static_cast<std::size_t>(data[4]) << 8;
            at = 5;
        }
        if (length > size - at) length = size - at;
        file.assign(reinterpret_cast<const char*>(data + at), length);
        text.assign(reinterpret_cast<const char*>(data + at + length), size - at - length);
    } else {
        const support::hand_words hand = support::overlapping_words(row);
        file = hand.file;
        for (std::size_t i = at; i < size; ++i) {
            if (data[i] >= 0xF0 && data[i] <= 0xF4) {
                text += hand.letters[data[i] - 0xF0];
            } else {
                text += static_cast<char>(data[i]);
            }
        }
    }
    word_table words;
    word_file_error error{0, nullptr};
    if (!parse_word_file(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                         row.words.form, words, error)) {
        if (error.line < 1 || error.reason == nullptr) {
            fuzz::broken("a word file refused without its line and reason", as_bytes(file), {}, {});
        }
        return 0;
    }
    // The output never depends on the buffer's size; it is the reference's
    // where the likeliest division stays within its bounds.
    const std::string normal = convert(row, words, text, normal_size);
    const std::string chosen = convert(row, words, text, buffer_size);
    if (chosen != normal) {
        fuzz::broken("words at the chosen buffer size", as_bytes(text), as_bytes(normal),
                     as_bytes(chosen));
    }
    if (support::within_word_bounds(row, text)) {
        const std::string expected =
            support::convert_by_reference(row, text, support::words_of_file(file));
        if (normal != expected) {
            fuzz::broken("words at the normal buffer size", as_bytes(text), as_bytes(expected),
                         as_bytes(normal));
        }
    }
    return 0;
}
