// Fuzzes the conversion loop. The first bytes choose a converter row, the
// stream buffer size, the substitute, the character at which the block-wise
// loop takes over from the per-character start, and the translation table (a
// fixed crafted one, or one loaded from a file made of the input's bytes); the
// rest is the text. The output must be what the text-stream rules and the lookup
// give, byte for byte: every single-byte character as itself and a line feed
// as CR LF; every double-byte character as exactly two bytes, the lookup
// result or the target's substitute, a 0x0A among them as CR LF; a lead byte
// before a line feed or the end as the substitute, the line feed kept; in
// JIS EUC text a half-width katakana as its full-width form looked up, joined
// with a mark after it where it has the joined form, and a JIS X 0212
// character or a broken single shift as the substitute. The same
// output must come from every build of the block loop that runs here at the
// chosen buffer size, from the processor's own build at the normal size and
// from the byte-by-byte reference loop.
#include <cstring>
#include <limits>
#include <string>

#include "program/stream_conversion.h"
#include "conversion/conversion_loop.h"
#include "conversion/converters.h"
#include "fuzz_support.h"
#include "host/program/text_stream.h"
#include "mapping/half_width_katakana_table.h"
#include "program/program_files.h"
#include "mapping/translation_table.h"
#include "program/substitute_settings.h"
#include "substitutes/missing_chars.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

using fuzz::bytes;

constexpr std::size_t normal_size = std::numeric_limits<std::size_t>::max();

// Substitutes, line feeds among them, so that pair bytes 0x0A are met too.
const unsigned char substitutes[][2] = {
    {0x21, 0x7E}, {0xA1, 0xBD}, {0x0A, 0x0A}, {0x0A, 'x'},
    {'y', 0x0A},  {0x20, 0x20}, {0xFF, 0xFF}, {0x00, 0x00},
};

// A table whose entries differ from each other and hold the mark, line
// feeds, carriage returns, zero, -1 and bytes on both sides of 0xA1.
code_value crafted_table[translation_table_entries][2];

void make_crafted_table() {
    for (int n = 0; n < translation_table_entries; ++n) {
        code_value first = static_cast<code_value>((n * 37 + 0x0A) & 0xFF);
        code_value second = static_cast<code_value>((n * 101) & 0xFF);
        if (n % 11 == 0) first = no_equivalent_mark;
        if (n % 97 == 0) first = second = end_of_stream;
        crafted_table[n][0] = first;
        crafted_table[n][1] = second;
    }
}

bool is_word(const char* word, const char* expected) { return std::strcmp(word, expected) == 0; }

// The result of the lookup of a row whose route is a table alone (between
// GB 2312, Big5 and JIS EUC), computed from the grids' entry numbers; the
// arithmetic rows (into and out of IBM 555) take the row's own route.
code_pair lookup(const converter_row& row, code_value lead, code_value trail) {
    const auto in = [](int v, int low, int high) { return v >= low && v <= high; };
    if (is_word(row.first_word, "-ibm") || is_word(row.second_word, "-ibm")) {
        return row.settings.route(translation_table, lead, trail);
    }
    if (is_word(row.first_word, "-big")) {
        if (in(lead, 0xA1, 0xFE) && (in(trail, 0x40, 0x7E) || in(trail, 0xA1, 0xFE))) {
            const int column = trail <= 0x7E ? trail - 0x40 + 1 : trail - 0xA1 + 64;
            const int n = (lead - 0xA1) * 157 + column;
            return {translation_table[n][0], translation_table[n][1]};
        }
        return {no_equivalent_mark, no_equivalent_mark};
    }
    // Source GB 2312 or JIS EUC.
    if (in(lead, 0xA1, 0xFE) && in(trail, 0xA1, 0xFE)) {
        const int n = (lead - 0xA1) * 94 + (trail - 0xA1) + 1;
        return {translation_table[n][0], translation_table[n][1]};
    }
    return {no_equivalent_mark, no_equivalent_mark};
}

void put_text_byte(bytes& out, unsigned char byte) {
    if (byte == 0x0A) out.push_back(0x0D);
    out.push_back(byte);
}

// The input as the stream hands it out: carriage returns dropped, cut at
// the first 0x1A.
bytes stream_text(const bytes& text) {
    bytes kept;
    for (unsigned char c : text) {
        if (c == 0x1A) break;
        if (c != 0x0D) kept.push_back(c);
    }
    return kept;
}

// The JIS X 0208 code that a half-width katakana of JIS EUC text reads as,
// with the byte after it (a mark, or anything); 0 when a mark does not join.
std::uint16_t katakana_code(unsigned char katakana, int mark) {
    const auto& row = katakana_data::half_width_rows[katakana - 0xA1];
    if (mark == 0xDE) return row.voiced;
    if (mark == 0xDF) return row.semi_voiced;
    return row.full_width;
}

bytes expected_output(const converter_row& row, const bytes& input,
                      const unsigned char substitute[2]) {
    const int first_lead = row.settings.first_lead;
    const bool jis = is_word(row.first_word, "-jis");
    const bytes text = stream_text(input);
    const auto at = [&](std::size_t n) -> int { return n < text.size() ? text[n] : -1; };
    const auto in = [](int v, int low, int high) { return v >= low && v <= high; };
    bytes out;
    const auto put_pair = [&](int lead, int trail) {
        code_pair pair{no_equivalent_mark, 0};
        if (trail >= 0) pair = lookup(row, static_cast<code_value>(lead), static_cast<code_value>(trail));
        if (pair.first == no_equivalent_mark) {
            put_text_byte(out, substitute[0]);
            put_text_byte(out, substitute[1]);
        } else {
            put_text_byte(out, static_cast<unsigned char>(pair.first & 0xFF));
            put_text_byte(out, static_cast<unsigned char>(pair.second & 0xFF));
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const int byte = text[i];
        if (jis && byte == 0x8F) {
            // Up to two bytes of JIS X 0212, none kept.
            i += 1;
            if (in(at(i), 0xA1, 0xFE)) i += in(at(i + 1), 0xA1, 0xFE) ? 2 : 1;
            put_pair(byte, -1);
        } else if (jis && byte == 0x8E) {
            const int katakana = at(i + 1);
            if (!in(katakana, 0xA1, 0xDF)) {
                put_pair(byte, -1);
                i += 1;
                continue;
            }
            const int mark = at(i + 2) == 0x8E ? at(i + 3) : -1;
            const std::uint16_t joined = katakana_code(static_cast<unsigned char>(katakana), mark);
            const bool joins = (mark == 0xDE || mark == 0xDF) && katakana < 0xDE && joined != 0;
            const std::uint16_t code =
                joins ? joined : katakana_code(static_cast<unsigned char>(katakana), -1);
            put_pair(code >> 8, code & 0xFF);
            i += joins ? 4 : 2;
        } else if (byte < first_lead) {
            put_text_byte(out, static_cast<unsigned char>(byte));
            i += 1;
        } else {
            // A line feed is no trail: it stays, after the substitute.
            const int trail = at(i + 1);
            put_pair(byte, trail == 0x0A ? -1 : trail);
            i += trail == 0x0A || trail < 0 ? 1 : 2;
        }
    }
    return out;
}

// The streams must outlive every run: the exit routine keeps the output.
host::text_input input;
host::text_output output;
int input_file = -1;
int output_file = -1;

bytes convert(const converter_row& row, const bytes& text, std::size_t buffer_size,
              bool byte_by_byte) {
    support::refill_memory_file(input_file, text);
    support::refill_memory_file(output_file, {});
    host::set_stream_buffer_size(buffer_size);
    host::attach_input(input, input_file, host::buffer_for_input(),
                       "Couldn't read input file: \"%s\"\n", "fuzz input");
    host::attach_output(output, output_file, host::buffer_for_output(), "fuzz output");
    const conversion& settings = row.settings;
    if (byte_by_byte) {
        convert_byte_by_byte(input, output, settings);
    } else {
        convert_stream(input, output, settings);
    }
    host::flush(output);
    host::set_stream_buffer_size(normal_size);
    return support::contents_of(output_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    if (input_file < 0) {
        fuzz::prepare_process();
        make_crafted_table();
        input_file = support::empty_memory_file();
        output_file = support::empty_memory_file();
    }
    const converter_row& row = converter_table[data[0] % converter_rows];
    const std::size_t buffer_size = fuzz::buffer_size_for(data[1]);
    const bool table_from_input = (data[2] & 1) != 0;
    const unsigned char* substitute = substitutes[(data[2] >> 1) % 8];
    // Fuzz inputs are shorter than the per-character start of a real run, so
    // the block-wise loop is made to take over early, at 0 to 196 characters,
    // or as in a real run.
    const long takeover = data[2] >> 4;
    set_characters_before_table(takeover == 15 ? -1 : takeover * takeover);
    std::size_t at = 3;

    for (auto& pair : default_missing_char_codes) {
        pair[0] = substitute[0];
        pair[1] = substitute[1];
    }
    const char* file_name = row.translation_file;
    if (table_from_input && file_name != nullptr) {
        // Two bytes give the length of the table file, the rest is text.
        std::size_t length = 0;
        if (size >= 5) {
            length = data[3] | static_cast<std::size_t>(data[4]) << 8;
            at = 5;
        }
        if (length > size - at) length = size - at;
        fuzz::write_translation_file(file_name, bytes(data + at, data + at + length));
        std::memset(translation_table, 0, sizeof translation_table);
        host::set_stream_buffer_size(buffer_size);
        read_translation_table(file_name);
        host::set_stream_buffer_size(normal_size);
        at += length;
    } else {
        std::memcpy(translation_table, crafted_table, sizeof translation_table);
    }

    const bytes text(data + at, data + size);
    const bytes expected = expected_output(row, text, substitute);
    for (const block_loop_build& build : block_loop_builds) {
        if (!set_block_loop_build(&build)) continue;
        const bytes got = convert(row, text, buffer_size, false);
        set_block_loop_build(nullptr);
        if (got != expected) {
            const std::string what = std::string("convert_stream, ") + build.name +
                                     " build, at the chosen buffer size";
            fuzz::broken(what.c_str(), text, expected, got);
        }
    }
    const bytes normal = convert(row, text, normal_size, false);
    if (normal != expected) fuzz::broken("convert_stream at the normal buffer size", text, expected, normal);
    const bytes reference = convert(row, text, buffer_size, true);
    if (reference != expected) fuzz::broken("convert_byte_by_byte", text, expected, reference);
    return 0;
}
