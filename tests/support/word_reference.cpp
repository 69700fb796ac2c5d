#include "command_line/stream_conversion.h"
#include "word_reference.h"

#include <vector>

#include "mapping/half_width_katakana.h"
#include "mapping/ibm_555_code.h"

namespace support {

word_map words_of_file(const std::string& file) {
    word_map words;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t line_end = file.find('\n', at);
        if (line_end == std::string::npos) line_end = file.size();
        const std::string line = file.substr(at, line_end - at);
        const std::size_t tab = line.find('\t');
        if (!line.empty() && line[0] != '#' && tab != std::string::npos) {
            words[line.substr(0, tab)] = line.substr(tab + 1);
        }
        at = line_end + 1;
    }
    return words;
}

namespace {

struct character {
    int lead;   // the byte, for a single-byte character
    int trail;  // -1: a single-byte character, or a lead byte cut off by the end
    bool pair;
    std::string written;  // for a character begun by a single shift: its output
};

std::string two_bytes(code_pair pair) {
    return std::string{static_cast<char>(pair.first), static_cast<char>(pair.second)};
}

// The characters as the word file writes them: IBM 555 by its Big5 code.
std::string as_word_file_codes(const converter_row& row, const character& c) {
    if (std::string(row.first_word) != "-ibm") {
        return two_bytes({static_cast<code_value>(c.lead), static_cast<code_value>(c.trail)});
    }
    if (!is_mapped_ibm_555_code(c.lead, c.trail)) return "";
    code_pair big_5;
    find_big(c.lead, c.trail, &big_5.first, &big_5.second);
    return two_bytes(big_5);
}

// A target word as it is written: into IBM 555 character by character.
std::string as_written(const converter_row& row, const std::string& target) {
    if (std::string(row.second_word) != "-ibm") return target;
    std::string out;
    for (std::size_t i = 0; i + 1 < target.size(); i += 2) {
        code_pair ibm;
        find_ibm(static_cast<unsigned char>(target[i]), static_cast<unsigned char>(target[i + 1]),
                 &ibm.first, &ibm.second);
        out += two_bytes(ibm);
    }
    return out;
}

void put_text(std::string& out, const std::string& bytes) {
    for (const char byte : bytes) {
        if (byte == '\n') out += '\r';
        out += byte;
    }
}

std::string code(int lead, int trail) {
    return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

// What a JIS EUC character begun by the single shift at i writes, the
// bytes it takes passed over (i left on its last): 0x8F and up to two bytes
// of JIS X 0212, the substitute; 0x8E and a half-width katakana, its
// full-width form, joined with a mark that 0x8E brings right after it where
// a joined form exists (a 0x8E that brings none begins the next katakana).
std::string single_shift_output(const converter_row& row, const std::vector<int>& bytes,
                                std::size_t& i) {
    const auto peek = [&](std::size_t at) {
        return static_cast<code_value>(at < bytes.size() ? bytes[at] : -1);
    };
    const auto written = [&](code_pair code) {
        return two_bytes(output_pair(row.settings, code.first, code.second));
    };
    const code_pair substitute{static_cast<code_value>(bytes[i]), end_of_stream};
    std::string out;
    if (bytes[i] == single_shift_3) {
        for (int taken = 0; taken < 2 && is_jis_x_0212_byte(peek(i + 1)); ++taken) ++i;
        return written(substitute);
    }
    for (;;) {
        const code_value katakana = peek(i + 1);
        if (!is_half_width_katakana(katakana)) return out + written(substitute);
        ++i;
        if (!takes_marks(katakana) || peek(i + 1) != single_shift_2) {
            return out + written(full_width_katakana(katakana));
        }
        ++i;
        const code_pair joined = joined_katakana(katakana, peek(i + 1));
        if (joined.first != 0) {
            ++i;
            return out + written(joined);
        }
        out += written(full_width_katakana(katakana));
    }
}

}  // namespace

hand_words overlapping_words(const converter_row& row) {
    const word_file_form& form = row.words.form;
    // GB 2312 characters from B0 A1 on, Big5 ones from A4 40 on; targets
    // from C0 A1 or C9 40.
    const auto source = [&](int n) { return form.big_5_source ? code(0xA4, 0x40 + n) : code(0xB0, 0xA1 + n); };
    const auto target = [&](int n) { return form.big_5_target ? code(0xC9, 0x40 + n) : code(0xC0, 0xA1 + n); };
    hand_words words;
    int next_target = 0;
    for (const char* word : {"AB", "BCD", "ABCD", "CX"}) {
        std::string from;
        std::string to;
        for (const char* letter = word; *letter != '\0'; ++letter) {
            from += source(*letter == 'X' ? 4 : *letter - 'A');
            to += target(next_target++);
        }
        words.file += from + "\t" + to + "\n";
    }
    for (int n = 0; n < 5; ++n) {
        words.letters[n] = source(n);
        if (std::string(row.first_word) == "-ibm") {
            code_pair ibm;
            find_ibm(static_cast<unsigned char>(words.letters[n][0]),
                     static_cast<unsigned char>(words.letters[n][1]), &ibm.first, &ibm.second);
            words.letters[n] = code(ibm.first, ibm.second);
        }
    }
    return words;
}

std::string convert_by_reference(const converter_row& row, const std::string& input,
                                 const word_map& words) {
    // The stream: carriage returns dropped, 0x1A the end.
    std::vector<int> bytes;
    for (const char c : input) {
        const int byte = static_cast<unsigned char>(c);
        if (byte == 0x1A) break;
        if (byte != 0x0D) bytes.push_back(byte);
    }
    std::vector<character> text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (row.settings.reads_single_shifts && is_single_shift(static_cast<code_value>(bytes[i]))) {
            text.push_back({bytes[i], -1, false, single_shift_output(row, bytes, i)});
        } else if (bytes[i] < row.settings.first_lead) {
            text.push_back({bytes[i], -1, false, ""});
        } else {
            const int lead = bytes[i];
            const int trail = i + 1 < bytes.size() ? bytes[++i] : -1;
            text.push_back({lead, trail, true, ""});
        }
    }
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t matched = 0;
        std::string target;
        std::string source;
        // No word is longer than sixteen characters.
        for (std::size_t j = i; j < text.size() && j < i + 16 && text[j].pair && text[j].trail >= 0 &&
                                text[j].trail != '\n';
             ++j) {
            const std::string code = as_word_file_codes(row, text[j]);
            if (code.empty()) break;
            source += code;
            const auto word = words.find(source);
            if (word != words.end() && j > i) {
                matched = j + 1 - i;
                target = word->second;
            }
        }
        if (matched > 0) {
            put_text(out, as_written(row, target));
            i += matched;
            continue;
        }
        const character& c = text[i++];
        if (!c.written.empty()) {
            put_text(out, c.written);
        } else if (!c.pair) {
            put_text(out, std::string(1, static_cast<char>(c.lead)));
        } else {
            put_text(out, two_bytes(output_pair(row.settings, static_cast<code_value>(c.lead),
                                                static_cast<code_value>(c.trail))));
            // A lead byte takes no line feed, which follows it.
            if (c.trail == '\n') put_text(out, "\n");
        }
    }
    return out;
}

}  // namespace support
