// The word layer: the word file's format and its faults, and the loop of
// the words against the plain reference (word_reference.h) for every
// conversion that takes words, whatever the bytes and wherever the buffers
// end.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "program/stream_conversion.h"
#include "conversion/converters.h"
#include "host/program/text_stream.h"
#include "mapping/ibm_555_code.h"
#include "program/program_files.h"
#include "mapping/translation_table.h"
#include "program/substitute_settings.h"
#include "substitutes/missing_chars.h"
#include "test_files.h"
#include "word_reference.h"
#include "conversion/words/word_loop.h"
#include "conversion/words/vocabulary.h"
#include "conversion/words/word_table.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

constexpr word_file_form gb_to_big_5{.big_5_source = false, .big_5_target = true};

std::string code(int lead, int trail) {
    return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

// GB 2312 characters from B0 A1 on, Big5 ones from A4 40 on.
std::string gb(int n) { return code(0xB0, 0xA1 + n); }
std::string big_5(int n) { return code(0xA4, 0x40 + n); }

struct format_case {
    const char* name;
    std::string file;
    long line;  // 0: the file is sound
    const char* reason;
};

const std::string word = gb(0) + gb(1) + "\t" + big_5(0) + big_5(1);

std::string characters(std::string (*coding)(int), int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += coding(i);
    return text;
}

const format_case format_cases[] = {
    {"empty file", "", 0, nullptr},
    {"comments, empty lines, carriage returns gone", "# words\n\n" + word + "\n#\n", 0, nullptr},
    {"last line without its line end", "\n" + word, 0, nullptr},
    {"sixteen characters", characters(gb, 16) + "\t" + characters(big_5, 16) + "\n", 0, nullptr},
    {"a blank in the source word", "\n\n" + gb(0) + " " + gb(1) + "\t" + big_5(0) + big_5(1) + "\n",
     3, "single-byte character in a word"},
    {"a second tab", word + "\t\n", 1, "single-byte character in a word"},
    {"a comment mark inside a line", word + "\n" + gb(0) + "#\t" + big_5(0) + "\n", 2,
     "single-byte character in a word"},
    {"a line that only begins with a blank", " " + word + "\n", 1,
     "single-byte character in a word"},
    {"no tab", gb(0) + gb(1) + "\n", 1, "words of different lengths"},
    {"three characters for two", gb(0) + gb(1) + gb(2) + "\t" + big_5(0) + big_5(1) + "\n", 1,
     "words of different lengths"},
    {"a Big5 code in the GB 2312 word", code(0xB0, 0x40) + gb(1) + "\t" + big_5(0) + big_5(1), 1,
     "code outside the grid"},
    {"a lead byte 0xA0", code(0xA0, 0xA1) + gb(1) + "\t" + big_5(0) + big_5(1), 1,
     "code outside the grid"},
    {"a target code off the Big5 grid", gb(0) + gb(1) + "\t" + big_5(0) + code(0xA4, 0x7F), 1,
     "code outside the grid"},
    {"a lead byte cut off by the tab", gb(0) + "\xb0\t" + big_5(0) + big_5(1), 1,
     "code outside the grid"},
    {"a lead byte cut off by the line end", gb(0) + gb(1) + "\t" + big_5(0) + big_5(1) + "\xa4\n", 1,
     "code outside the grid"},
    {"seventeen characters", characters(gb, 17) + "\t" + characters(big_5, 17) + "\n", 1,
     "word too long"},
    {"one character", gb(0) + "\t" + big_5(0) + "\n", 1, "word too short"},
    {"nothing before the tab", "\t\n", 1, "word too short"},
    {"the same source twice, other targets", word + "\n\n" + gb(0) + gb(1) + "\t" + big_5(2) +
     big_5(3) + "\n", 3, "word given twice"},
    {"a word given twice before a broken line", word + "\n" + word + "\n" + gb(0) + "\n", 2,
     "word given twice"},
    {"a broken line before a word given twice", word + "\n" + gb(0) + "\n" + word + "\n", 2,
     "words of different lengths"},
    {"a word given twice before another word twice", word + "\n" + word + "\n" + gb(3) + gb(4) +
     "\t" + big_5(0) + big_5(1) + "\n" + gb(3) + gb(4) + "\t" + big_5(0) + big_5(1) + "\n", 2,
     "word given twice"},
};

TEST(WordFile, FormatAndFaults) {
    for (const format_case& c : format_cases) {
        SCOPED_TRACE(c.name);
        word_table table;
        word_file_error error{0, nullptr};
        const bool sound = parse_word_file(reinterpret_cast<const unsigned char*>(c.file.data()),
                                           c.file.size(), gb_to_big_5, table, error);
        EXPECT_EQ(sound, c.line == 0);
        if (c.line != 0) {
            EXPECT_EQ(error.line, c.line);
            EXPECT_STREQ(error.reason, c.reason);
        }
    }
}

// A table of varied entries: codes, the mark, zeros and, when asked, line
// feeds (which the loop then writes pair by pair, without whole blocks).
void load_crafted_table(unsigned seed, bool with_line_feeds) {
    std::mt19937 random(seed);
    for (auto& entry : translation_table) {
        entry[0] = static_cast<code_value>(0xA1 + random() % 94);
        entry[1] = static_cast<code_value>(0x40 + random() % 0xBF);
        switch (random() % 16) {
        case 0: entry[0] = no_equivalent_mark; break;
        case 1: if (with_line_feeds) entry[1] = 0x0A; break;
        case 2: entry[0] = entry[1] = 0; break;
        default: break;
        }
    }
}

// Text of the word characters (letters_in_100 in a hundred characters),
// other characters of the grid, pairs off the grid, single bytes (JIS
// EUC's single shifts among them), lead bytes before line ends, line ends
// and carriage returns, or in their place whole words now and then;
// at times a 0x1A, or a lead byte at the very end.
std::string random_text(std::mt19937& random, const std::string (&letters)[5], int first_lead,
                        std::size_t length, unsigned letters_in_100 = 55,
                        bool with_returns = true) {
    std::string text;
    while (text.size() < length) {
        if (random() % 100 < letters_in_100) {
            text += letters[random() % 5];
            continue;
        }
        if (!with_returns && random() % 50 == 0) {
            // A whole word among text without words, now and then.
            const std::string whole[] = {letters[0] + letters[1], letters[1] + letters[2] + letters[3],
                                         letters[0] + letters[1] + letters[2] + letters[3],
                                         letters[2] + letters[4]};
            text += whole[random() % 4];
            continue;
        }
        switch (random() % 10) {
        case 0: case 1: case 2:
            text += code(first_lead + 0x20 + static_cast<int>(random() % 0x40),
                         0xA1 + static_cast<int>(random() % 94));
            break;
        case 3: text += code(letters[0][0] & 0xFF, 0x30); break;  // a trail off the grid
        case 4: text += '\n'; break;
        case 5: if (with_returns) text += '\r'; break;
        case 6: text += static_cast<char>(0x80 + random() % 0x10); break;  // JIS EUC's shifts too
        case 7: text += letters[random() % 5][0] + std::string("\n"); break;  // a lead byte, a line end
        default: text += static_cast<char>('a' + random() % 26); break;
        }
    }
    if (random() % 8 == 0) text[random() % text.size()] = 0x1A;
    if (random() % 4 == 0) text += letters[random() % 5][0];
    return text;
}

host::text_input input_stream;
host::text_output output_stream;

std::string convert_by_words(const converter_row& row, const word_table& words,
                             const std::string& input, std::size_t buffer_size) {
    const int in_fd = support::memory_file(input);
    const int out_fd = support::empty_memory_file();
    host::set_stream_buffer_size(buffer_size);
    host::attach_input(input_stream, in_fd, host::buffer_for_input(), "read failed: %s\n", "input");
    host::attach_output(output_stream, out_fd, host::buffer_for_output(), "output");
    convert_stream_with_words(input_stream, output_stream, row.settings, words);
    host::flush(output_stream);
    const support::bytes written = support::contents_of(out_fd);
    close(in_fd);
    close(out_fd);
    host::set_stream_buffer_size(host::stream_buffer_capacity);
    return std::string(written.begin(), written.end());
}

void expect_reference_output(const converter_row& row, const std::string& file,
                             const std::vector<std::string>& inputs) {
    word_table table;
    word_file_error error{0, nullptr};
    ASSERT_TRUE(parse_word_file(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                row.words.form, table, error))
        << "line " << error.line << ": " << error.reason;
    const support::word_map map = support::words_of_file(file);
    const std::size_t buffer_sizes[] = {1, 2, 3, 13, 64, 200, 1000, host::stream_buffer_capacity};
    // The buffer's side of the loop takes over from the stream's at the
    // first character, a few characters in, or as in a real run.
    const long takeovers[] = {0, 7, -1};
    for (const std::string& input : inputs) {
        // Past the likeliest division's bounds, the same bytes at every
        // buffer size and takeover as in one buffer.
        const std::string expected =
            support::within_word_bounds(row, input)
                ? support::convert_by_reference(row, input, map)
                : convert_by_words(row, table, input, host::stream_buffer_capacity);
        for (const long takeover : takeovers) {
            set_characters_before_table(takeover);
            for (const std::size_t size : buffer_sizes) {
                const std::string got = convert_by_words(row, table, input, size);
                if (got == expected) continue;
                std::size_t at = 0;
                while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
                ADD_FAILURE() << row.first_word << " " << row.second_word << ", buffer size "
                              << size << ", taking over after " << takeover
                              << " characters: output differs at byte " << at << " of "
                              << expected.size() << ", input of " << input.size() << " bytes";
                set_characters_before_table(-1);
                return;
            }
        }
    }
    set_characters_before_table(-1);
}

// Every row that takes words, with the hand-made words; line feeds in the
// table's pairs and in the substitute, and none.
TEST(WordLoop, OverlappingWordsAsTheReferenceParsesThem) {
    std::mt19937 random(2024);
    for (const converter_row& row : converter_table) {
      for (const bool line_feeds : {true, false}) {
        if (row.words.file == nullptr) continue;
        SCOPED_TRACE(std::string(row.first_word) + " " + row.second_word +
                     (line_feeds ? ", line feeds in the pairs" : ""));
        load_crafted_table(static_cast<unsigned>(&row - converter_table), line_feeds);
        for (auto& pair : default_missing_char_codes) {
            pair[0] = line_feeds ? 0x0A : 0xA1;
            pair[1] = 0xA1;
        }
        const support::hand_words words = support::overlapping_words(row);
        const std::string* l = words.letters;
        // The trap of holding too little: ABCD cut after AB or ABC.
        std::vector<std::string> inputs = {
            l[0] + l[1] + l[2] + l[3],         l[0] + l[1] + l[2] + l[4] + "\n",
            l[1] + l[2] + l[3] + l[0] + l[1],  l[0] + l[1] + l[2],
            l[0] + "\r" + l[1] + l[2] + "\r\r" + l[3], l[0] + l[1] + "\x1a" + l[2] + l[3],
            l[0] + l[1] + l[2] + std::string(1, l[3][0]),
        };
        // A word cut by a carriage return at the end of a whole block, the
        // CR after its first character or inside its second.
        for (std::size_t before = 56; before < 64; ++before) {
            const std::string plain(before, 'x');
            const std::string after(200, 'y');
            inputs.push_back(plain + l[0] + "\r" + l[1] + after);
            inputs.push_back(plain + l[0] + l[1][0] + "\r" + l[1][1] + after);
        }
        for (int i = 0; i < 60; ++i) {
            inputs.push_back(random_text(random, words.letters, row.settings.first_lead,
                                         1 + random() % 300));
        }
        // Long stretches without a word, which whole blocks convert, and
        // words here and there among them.
        for (int i = 0; i < 4; ++i) {
            inputs.push_back(random_text(random, words.letters, row.settings.first_lead,
                                         2000 + random() % 3000, i % 3, false));
        }
        expect_reference_output(row, words.file, inputs);
      }
    }
    for (auto& pair : default_missing_char_codes) pair[0] = pair[1] = '=';
}

// The committed word files, where the tree has them, over text made of
// their own words run together and cut anywhere.
TEST(WordLoop, CommittedWordFilesAsTheReferenceParsesThem) {
    int files = 0;
    std::mt19937 random(77);
    for (const converter_row& row : converter_table) {
        if (row.words.file == nullptr) continue;
        std::ifstream in(std::string(HALVETOR_DATA_DIR) + "/" + row.words.file, std::ios::binary);
        if (!in) continue;
        ++files;
        SCOPED_TRACE(row.words.file);
        std::ostringstream contents;
        contents << in.rdbuf();
        const std::string file = contents.str();
        const support::word_map map = support::words_of_file(file);
        std::vector<std::string> sources;
        for (const auto& [source, target] : map) sources.push_back(source);
        if (sources.empty()) continue;
        load_crafted_table(5, false);
        std::vector<std::string> inputs;
        for (int i = 0; i < 8; ++i) {
            std::string text;
            while (text.size() < 2000) {
                std::string piece = sources[random() % sources.size()];
                // Half a word now and then, so that words meet inside others.
                if (random() % 3 == 0) piece.resize(2 * (1 + random() % (piece.size() / 2)));
                text += piece;
                if (random() % 10 == 0) text += "\n";
            }
            if (std::string(row.first_word) == "-ibm") {
                // IBM 555 text: the Big5 text's codes by the arithmetic.
                std::string ibm;
                for (std::size_t at = 0; at < text.size();) {
                    if (static_cast<unsigned char>(text[at]) < 0xA0) {
                        ibm += text[at++];
                        continue;
                    }
                    code_pair pair;
                    find_ibm(static_cast<unsigned char>(text[at]),
                             static_cast<unsigned char>(text[at + 1]), &pair.first, &pair.second);
                    ibm += code(pair.first, pair.second);
                    at += 2;
                }
                text = ibm;
            }
            inputs.push_back(text);
        }
        expect_reference_output(row, file, inputs);
    }
    if (files == 0) GTEST_SKIP() << "the tree holds no word files";
}

// A division that text far ahead decides: 饲喂 and 喂饲 are both words, of
// nearly the same count, so in a chain of the two characters the word the
// first character takes depends on where the chain ends. Within the bounds
// the output is the whole run's division at every buffer size; past them
// (a chain longer than the held characters) it is the same at every buffer
// size, and a word of the file after the chain is still found.
TEST(WordLoop, LikeliestDivisionHoldsWhatTextFarAheadDecides) {
    const converter_row& row = converter_table[0];  // -gb -big
    ASSERT_EQ(row.words.form.parse, word_parse::likeliest_by_source);
    const std::string feed = "\xCE\xB9";   // 喂
    const std::string fodder = "\xCB\xC7";  // 饲
    const std::string discover = "\xB7\xA2\xCF\xD6";  // 发现
    const std::string from_the_head = "\xB4\xD3\xCD\xB7";  // 从头
    // Each word of the file written with targets of its own, so that the
    // division shows.
    const std::string file = fodder + feed + "\t" + big_5(1) + big_5(2) + "\n" + feed + fodder +
                             "\t" + big_5(3) + big_5(4) + "\n" + from_the_head + "\t" + big_5(5) +
                             big_5(6) + "\n";
    load_crafted_table(5, false);
    word_table table;
    word_file_error error{0, nullptr};
    ASSERT_TRUE(parse_word_file(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                row.words.form, table, error));
    std::vector<std::string> within;
    std::vector<std::string> beyond;
    for (int length : {1, 2, 3, 8, 9, 40, 41, 61, 62, 63, 64, 127, 128, 129, 200, 301}) {
        std::string chain;
        for (int i = 0; i < length; ++i) chain += i % 2 == 0 ? fodder : feed;
        for (const std::string& text : {chain, chain + "\n", from_the_head + discover + chain,
                                        chain + from_the_head + discover + "x"}) {
            (length < 60 ? within : beyond).push_back(text);
        }
    }
    const support::word_map map = support::words_of_file(file);
    // The chain's first word is decided by its last character.
    ASSERT_NE(support::convert_by_reference(row, fodder + feed + fodder, map).substr(0, 2),
              support::convert_by_reference(row, fodder + feed + fodder + feed, map).substr(0, 2));
    const std::size_t buffer_sizes[] = {1, 2, 3, 5, 64, 301, host::stream_buffer_capacity};
    for (const long takeover : {0L, 3L, -1L}) {
        set_characters_before_table(takeover);
        for (const std::string& text : within) {
            const std::string expected = support::convert_by_reference(row, text, map);
            for (const std::size_t size : buffer_sizes) {
                EXPECT_EQ(convert_by_words(row, table, text, size), expected)
                    << "buffer size " << size << ", " << text.size() << " bytes";
            }
        }
        for (const std::string& text : beyond) {
            const std::string whole = convert_by_words(row, table, text, host::stream_buffer_capacity);
            for (const std::size_t size : buffer_sizes) {
                EXPECT_EQ(convert_by_words(row, table, text, size), whole)
                    << "buffer size " << size << ", " << text.size() << " bytes";
            }
        }
    }
    set_characters_before_table(-1);
}

// The vocabulary compiled in: its links keep every walk inside it, and a
// pair of bytes outside the 94 by 94 grid (0xA0, 0xFF) is no word, rather
// than a place past the root's table.
TEST(Vocabulary, BuiltInFormHoldsAndTakesOnlyCodesOfTheGrid) {
    const words::vocabulary& vocabulary = words::vocabulary::built_in();
    ASSERT_TRUE(vocabulary.sound());
    EXPECT_TRUE(vocabulary.links_hold());
    const words::vocabulary::node first = vocabulary.first(0xB0A1);  // 啊
    ASSERT_NE(first, words::vocabulary::none);
    EXPECT_NE(vocabulary.cost(first), words::no_cost);
    for (const std::uint16_t code : {0xFFFF, 0xFFA1, 0xA1FF, 0xA0A1, 0xA1A0, 0x4141, 0xFEFF}) {
        EXPECT_EQ(vocabulary.first(code), words::vocabulary::none) << std::hex << code;
    }
    EXPECT_GT(vocabulary.unknown_cost(), vocabulary.cost(first));
}

}  // namespace
