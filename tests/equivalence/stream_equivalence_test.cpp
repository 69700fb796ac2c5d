// The block-wise loop (convert_stream) against the per-byte reference
// (convert_byte_by_byte): the same input, through streams on in-memory
// files, must give the same output bytes, whatever the bytes and wherever
// the buffer boundaries fall.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "program/stream_conversion.h"
#include "conversion/conversion_loop.h"
#include "conversion/converters.h"
#include "host/program/text_stream.h"
#include "program/program_files.h"
#include "mapping/translation_table.h"
#include "program/substitute_settings.h"
#include "substitutes/missing_chars.h"
#include "test_files.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

using bytes = std::string;
using loop_function = void (*)(host::text_input&, host::text_output&, const conversion&);

// The streams' own buffer size: what the program reads and writes with.
constexpr std::size_t full_buffer = host::stream_buffer_capacity;

host::text_input input_stream;
host::text_output output_stream;

// Runs one loop over the input with streams that move at most the given
// numbers of bytes per system call, and gives what it wrote.
bytes run_loop(loop_function loop, const conversion& settings, const bytes& input,
               std::size_t input_buffer_size, std::size_t output_buffer_size) {
    const int in_fd = support::memory_file(input);
    const int out_fd = support::empty_memory_file();
    host::set_stream_buffer_size(input_buffer_size);
    host::attach_input(input_stream, in_fd, host::buffer_for_input(), "read failed: %s\n", "input");
    host::set_stream_buffer_size(output_buffer_size);
    host::attach_output(output_stream, out_fd, host::buffer_for_output(), "output");
    loop(input_stream, output_stream, settings);
    host::flush(output_stream);
    const support::bytes written = support::contents_of(out_fd);
    bytes output(written.begin(), written.end());
    close(in_fd);
    close(out_fd);
    host::set_stream_buffer_size(full_buffer);
    return output;
}

std::string hex(const bytes& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Both loops over the same input; a difference names the input. The input
// buffer has the given size, the output buffer that size and the full size.
void expect_same_output(const conversion& settings, const bytes& input, std::size_t buffer_size,
                        const std::string& what) {
    // The output buffer as small as the input buffer, then of the normal size
    // (once, where the two are the same).
    const std::size_t output_sizes[] = {buffer_size, full_buffer};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t output_size = output_sizes[i];
        if (i == 1 && buffer_size == full_buffer) break;
        const bytes reference =
            run_loop(convert_byte_by_byte, settings, input, buffer_size, output_size);
        const bytes blocks = run_loop(convert_stream, settings, input, buffer_size, output_size);
        if (blocks == reference) continue;
        std::size_t at = 0;
        while (at < blocks.size() && at < reference.size() && blocks[at] == reference[at]) ++at;
        ADD_FAILURE() << what << ", buffer sizes " << buffer_size << " and " << output_size
                      << ": outputs differ at byte " << at << " (lengths " << blocks.size()
                      << " and " << reference.size() << ")\ninput: "
                      << (input.size() <= 400 ? hex(input) : std::to_string(input.size()) + " bytes");
        return;
    }
}

// A table whose entries hold varied codes: real-looking pairs, the
// no-equivalent mark, zero entries, 0xFF bytes and, when asked, line feeds.
void load_crafted_table(bool with_line_feeds) {
    std::mt19937 random(1234);
    for (int n = 0; n < translation_table_entries; ++n) {
        code_value first = static_cast<code_value>(0xA1 + random() % 94);
        code_value second = static_cast<code_value>(0x40 + random() % 0xBF);
        switch (n % 13) {
        case 3: first = no_equivalent_mark; break;
        case 5: first = 0; second = 0; break;
        case 7: second = 0xFF; break;
        case 11: if (with_line_feeds) first = 0x0A; break;
        case 12: if (with_line_feeds) second = 0x0A; break;
        default: break;
        }
        translation_table[n][0] = first;
        translation_table[n][1] = second;
    }
}

struct table_setup {
    const char* name;
    bool line_feeds_in_table;
    unsigned char substitute[2];  // written for every coding
};

const table_setup table_setups[] = {
    {"plain table", false, {0xA1, 0xBC}},
    {"line feeds in the table and the substitute", true, {0x0A, 0xA1}},
    {"substitute of line feeds", false, {0x0A, 0x0A}},
};

// What a test's listing and its failures show for the setup, in place of
// the bytes of the structure.
void PrintTo(const table_setup& setup, std::ostream* out) {
    std::string codes = hex(bytes(setup.substitute, setup.substitute + 2));
    codes.pop_back();  // the blank after the last byte
    *out << setup.name << " (substitute " << codes << ")";
}

// Every case runs with each build of the block loop that runs here.
struct equivalence_case {
    table_setup setup;
    const block_loop_build* build;
};

std::vector<const block_loop_build*> builds_that_run_here() {
    std::vector<const block_loop_build*> builds;
    for (const block_loop_build& build : block_loop_builds) {
        if (build.runs_here()) builds.push_back(&build);
    }
    return builds;
}

// "line feeds in the table" with the portable build gives
// LineFeedsInTheTable_portable.
std::string case_name(const ::testing::TestParamInfo<equivalence_case>& c) {
    std::string name;
    bool upper = true;
    for (const char* at = c.param.setup.name; *at != '\0'; ++at) {
        if (*at == ' ') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*at))) : *at;
        upper = false;
    }
    return name + "_" + c.param.build->name;
}

void PrintTo(const equivalence_case& c, std::ostream* out) {
    PrintTo(c.setup, out);
    *out << ", " << c.build->name << " build";
}

std::vector<equivalence_case> every_case() {
    std::vector<equivalence_case> cases;
    for (const block_loop_build* build : builds_that_run_here()) {
        for (const table_setup& setup : table_setups) cases.push_back({setup, build});
    }
    return cases;
}

class StreamEquivalence : public ::testing::TestWithParam<equivalence_case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(set_block_loop_build(GetParam().build));
        saved_substitutes_ = std::vector<unsigned char>(&default_missing_char_codes[0][0],
                                                        &default_missing_char_codes[0][0] + 8);
        // The block-wise loop from the first byte on, unless a test says otherwise.
        set_characters_before_table(0);
        load_crafted_table(GetParam().setup.line_feeds_in_table);
        for (auto& codes : default_missing_char_codes) {
            codes[0] = GetParam().setup.substitute[0];
            codes[1] = GetParam().setup.substitute[1];
        }
    }
    void TearDown() override {
        set_block_loop_build(nullptr);
        set_characters_before_table(-1);
        std::memcpy(&default_missing_char_codes[0][0], saved_substitutes_.data(), 8);
        for (auto& entry : translation_table) entry[0] = entry[1] = 0;
    }

private:
    std::vector<unsigned char> saved_substitutes_;
};

// Mixed text: ASCII words, spaces, line ends, runs of pairs with trail bytes
// from both halves of the byte range, high single bytes.
bytes mixed_text(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    bytes text;
    while (text.size() < size) {
        switch (random() % 6) {
        case 0:
        case 1:
            for (unsigned i = random() % 12; i > 0; --i) {
                text += static_cast<char>(0xA1 + random() % 94);
                text += static_cast<char>(random() % 2 ? 0xA1 + random() % 94 : 0x40 + random() % 63);
            }
            break;
        case 2: text += "word "; break;
        case 3: text += "\n"; break;
        case 4: text += static_cast<char>(0x80 + random() % 0x20); break;
        default: text += "text, and more text."; break;
        }
    }
    text.resize(size);
    return text;
}

const unsigned char special_bytes[] = {0x0D, 0x0A, 0x1A, 0xA0, 0xFF, 0x89, 0x80, 0x9F, 0x8E, 0x8F};

// Each special byte written over every offset of a text: one that spans two
// small buffers and several 16-byte blocks, and one that spans several
// 64-byte blocks of a full buffer; for every converter.
TEST_P(StreamEquivalence, SpecialByteAtEveryOffset) {
    const struct {
        bytes base;
        std::size_t buffer_size;
    } texts[] = {{mixed_text(64, 7), 40}, {mixed_text(200, 8), full_buffer}};
    for (const auto& text : texts) {
        for (const converter_row& row : converter_table) {
            for (unsigned char special : special_bytes) {
                for (std::size_t offset = 0; offset < text.base.size(); ++offset) {
                    bytes input = text.base;
                    input[offset] = static_cast<char>(special);
                    const std::string what = std::string(row.first_word) + " " + row.second_word +
                                             ", byte " + hex(bytes(1, static_cast<char>(special))) +
                                             "at offset " + std::to_string(offset);
                    expect_same_output(row.settings, input, text.buffer_size, what);
                }
            }
        }
    }
}

// DOS text, every line ending in CR LF, with a short sequence written over
// every offset of a text that spans several 64-byte blocks: a CR LF, a lone
// CR, a CR or CR LF right after a lead byte, a lead byte before a line feed
// or 0x1A, and JIS EUC's single shifts: a katakana with a mark that joins
// it, one cut off, a shift before a line end, a JIS X 0212 character whole
// and cut by a line end. So each falls on each side of every block edge.
TEST_P(StreamEquivalence, DosTextWithSequenceAtEveryOffset) {
    bytes base;
    for (char c : mixed_text(260, 5)) {
        if (c == '\n') base += '\r';
        base += c;
    }
    const bytes sequences[] = {bytes("\r\n"), bytes("\r"), bytes("\r\r\n"), bytes("\xB0\r\n"),
                               bytes("\xB0\r\xA1"), bytes("\xB0\n"), bytes("\xC1\x1A"),
                               bytes("\x8E\xB6\x8E\xDE"), bytes("\x8E\xCA\r\n\x8E\xDF"),
                               bytes("\x8E\xB6\x8E"), bytes("\x8E\r\n"), bytes("\x8F\xA2\xB1"),
                               bytes("\x8F\xA1\r\n")};
    for (const converter_row& row : converter_table) {
        for (const bytes& sequence : sequences) {
            for (std::size_t offset = 0; offset + sequence.size() <= base.size(); ++offset) {
                bytes input = base;
                input.replace(offset, sequence.size(), sequence);
                expect_same_output(row.settings, input, full_buffer,
                                   std::string(row.first_word) + " " + row.second_word + ", " +
                                       hex(sequence) + "at offset " + std::to_string(offset));
            }
        }
    }
}

// DOS and plain mixed text with the awkward sequences at every offset of a
// few blocks, and a long text with CRs and LFs strewn over it, for a row
// from each source coding.
TEST_P(StreamEquivalence, SequencesOverBlockEdgesForEachSourceCoding) {
    bytes dos_text;
    for (char c : mixed_text(200, 9)) {
        if (c == '\n') dos_text += '\r';
        dos_text += c;
    }
    bytes long_text = mixed_text(100000, 12);
    std::mt19937 random(7);
    for (int i = 0; i < 500; ++i) long_text[random() % long_text.size()] = random() % 2 ? '\r' : '\n';
    const bytes sequences[] = {bytes("\r\n"), bytes("\r"), bytes("\xB0\r\n"), bytes("\xB0\n"),
                               bytes("\xC1\x1A")};
    const std::pair<const char*, const char*> four_sources[] = {
        {"-gb", "-big"}, {"-big", "-gb"}, {"-jis", "-gb"}, {"-ibm", "-big"}};
    const std::string which =
        std::string(GetParam().build->name) + " build of the block loop, ";
    // A row from each source coding: both table grids and the IBM 555 lead bytes.
    for (const auto& [first_word, second_word] : four_sources) {
        const converter_row* found = find_converter_row(first_word, second_word);
        if (found == nullptr) {
            ADD_FAILURE() << "no row for " << first_word << " " << second_word;
            continue;
        }
        const converter_row& row = *found;
        const std::string words = std::string(row.first_word) + " " + row.second_word;
        for (const bytes& base : {dos_text, mixed_text(200, 10)}) {
            for (const bytes& sequence : sequences) {
                for (std::size_t offset = 0; offset + sequence.size() <= base.size(); ++offset) {
                    bytes input = base;
                    input.replace(offset, sequence.size(), sequence);
                    expect_same_output(row.settings, input, full_buffer,
                                       which + words + ", " + hex(sequence) + "at offset " +
                                           std::to_string(offset));
                }
            }
        }
        expect_same_output(row.settings, long_text, full_buffer, which + words + ", long text");
    }
}

// A short input with every awkward sequence, read with every buffer size,
// so that each boundary falls at each position.
TEST_P(StreamEquivalence, BufferBoundaryAtEveryPosition) {
    const bytes inputs[] = {
        bytes("ab\xB0\xA1\xB1\xA2\n\xC1\x41z\r\n\xD0\r\xA5 \xA0\n\x8E\xB0\xB1\x9F\xFF\xFF"
              "end\r\r\n\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xC1\xC2x"),
        bytes("\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\r\xA1\xB0"),
        bytes("plain seven-bit text of some length\nwith two lines\n\xB0"),
        bytes("\xB0\xA1\xB2\x1A\xB3\xB4 after the end"),
        bytes("\x1A"),
        bytes("\xC0\x1A"),
        bytes("\xC0\r\r\r\x41tail"),
        bytes("\x89\x40\x8A\x80\x8B\xFC\x88\x40\xD7\x7E\x0A"),
        // Eight whole pairs, then text that must not be read as a pair.
        bytes("\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7\xB0\xA8\n\n"),
        bytes("\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7\xB0\xA8" "ab\xB1"),
        // Lead bytes before line ends, then JIS EUC's single shifts: marks
        // that join and that stand alone, a CR inside a sequence, sequences
        // broken by a line feed, text and another shift, one at the end.
        bytes("\xB0\n\xB1\r\n\xB2\xB3\n\n\xB4"),
        bytes("\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB1\x8E\xDE\x8E\xDE\x8E\xB6\r\x8E\r\xDE"
              "\x8E\n\x8E\x8E\xB3\x8E\xDE\x8E" "A\x8F\xA2\xB1\x8F\xA1\n\x8F\x8E\xB7\x8E"),
    };
    for (const converter_row& row : converter_table) {
        for (const bytes& input : inputs) {
            for (std::size_t size = 1; size <= input.size() + 1; ++size) {
                expect_same_output(row.settings, input, size,
                                   std::string(row.first_word) + " " + row.second_word);
            }
        }
    }
}

// Long inputs, one and a half stream buffers, so that the output buffer
// fills and the stretches of the fast loop end at every kind of byte; with
// full and with odd buffer sizes.
TEST_P(StreamEquivalence, LongMixedText) {
    bytes text = mixed_text(full_buffer + full_buffer / 2, 11);
    std::mt19937 random(99);
    for (int i = 0; i < 2000; ++i) {
        text[random() % text.size()] = static_cast<char>(special_bytes[random() % 4 == 0 ? 0 : 1]);
    }
    // No 0x1A but at the very end, so that the whole text is converted.
    for (char& c : text) {
        if (c == '\x1A') c = 'x';
    }
    for (const converter_row& row : converter_table) {
        for (std::size_t size : {full_buffer, std::size_t{1000}, std::size_t{4099}, std::size_t{130}}) {
            expect_same_output(row.settings, text, size,
                               std::string(row.first_word) + " " + row.second_word);
        }
    }
    const converter_row* gb_to_big = find_converter_row("-gb", "-big");
    ASSERT_NE(gb_to_big, nullptr);
    expect_same_output(gb_to_big->settings, text + "\x1A" + text, full_buffer, "-gb -big");
}

// The block-wise loop taking over from the per-character start at every
// character of a short input.
TEST_P(StreamEquivalence, TakeoverAtEveryCharacter) {
    const bytes input = mixed_text(90, 3) + "\r\n\xB0\r\xA1 \xC1";
    for (const converter_row& row : converter_table) {
        for (long count = 0; count <= static_cast<long>(input.size()); ++count) {
            set_characters_before_table(count);
            expect_same_output(row.settings, input, 50,
                               std::string(row.first_word) + " " + row.second_word +
                                   ", takeover after " + std::to_string(count) + " characters");
        }
    }
}

// Every pair of bytes after every kind of byte, for each converter.
TEST_P(StreamEquivalence, EveryPair) {
    bytes input;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            if (lead == 0x1A || trail == 0x1A) continue;
            input += static_cast<char>(lead);
            input += static_cast<char>(trail);
            if (trail % 7 == 0) input += ' ';
        }
    }
    for (const converter_row& row : converter_table) {
        expect_same_output(row.settings, input, full_buffer,
                           std::string(row.first_word) + " " + row.second_word);
        expect_same_output(row.settings, input, 777,
                           std::string(row.first_word) + " " + row.second_word);
    }
}

INSTANTIATE_TEST_SUITE_P(TableSetupsAndBuilds, StreamEquivalence, ::testing::ValuesIn(every_case()),
                         case_name);
}  // namespace
