#include "program/stream_conversion.h"
#include "word_reference.h"

#include <cstdint>
#include <vector>

#include "program/program_files.h"
#include "conversion/words/vocabulary.h"
#include "conversion/words/word_parse.h"
#include "mapping/half_width_katakana.h"
#include "mapping/ibm_555_code.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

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

namespace {

// The input as the stream reads it (carriage returns dropped, 0x1A the
// end), a character at a time.
std::vector<character> characters_of(const converter_row& row, const std::string& input) {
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
    return text;
}

// What a character that is not part of a word writes.
void put_character(const converter_row& row, std::string& out, const character& c) {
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

bool in_run(const character& c) { return c.pair && c.trail >= 0 && c.trail != '\n'; }

// The GB 2312 code the vocabulary reads a character of a run as, or 0.
std::uint16_t vocabulary_key(const converter_row& row, const character& c) {
    int lead = c.lead;
    int trail = c.trail;
    if (row.words.form.parse == word_parse::likeliest_by_target) {
        const code_pair route = row.settings.route(translation_table, static_cast<code_value>(lead),
                                                   static_cast<code_value>(trail));
        if (route.first == no_equivalent_mark) return 0;
        lead = route.first & 0xFF;
        trail = route.second & 0xFF;
    }
    if (lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE) return 0;
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

// The vocabulary's cost of the word of the vocabulary keys, or no_cost.
words::word_cost vocabulary_cost(const std::vector<std::uint16_t>& keys, std::size_t from,
                                 std::size_t to) {
    const words::vocabulary& vocabulary = words::vocabulary::built_in();
    words::vocabulary::node node = vocabulary.first(keys[from]);
    for (std::size_t i = from + 1; i < to && node != words::vocabulary::none; ++i) {
        node = keys[i] == 0 ? words::vocabulary::none : vocabulary.next(node, keys[i]);
    }
    return keys[from] == 0 || node == words::vocabulary::none ? words::no_cost : vocabulary.cost(node);
}

std::uint16_t code_at(const std::string& bytes, std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) << 8 |
                                      static_cast<unsigned char>(bytes[2 * i + 1]));
}

// The likeliest division of one run, written: every word of every length
// at every place weighed, the whole run at once.
void put_likeliest_run(const converter_row& row, std::string& out, const std::vector<character>& run,
                       const word_map& words) {
    const words::vocabulary& vocabulary = words::vocabulary::built_in();
    const std::size_t n = run.size();
    std::vector<std::uint16_t> keys(n);
    std::vector<std::string> codes(n);  // as the word file writes them
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = vocabulary_key(row, run[i]);
        codes[i] = as_word_file_codes(row, run[i]);
    }
    const auto file_word = [&](std::size_t from, std::size_t to) -> const std::string* {
        std::string source;
        for (std::size_t i = from; i < to; ++i) {
            if (codes[i].empty()) return nullptr;
            source += codes[i];
        }
        const auto found = words.find(source);
        return found == words.end() ? nullptr : &found->second;
    };
    constexpr std::int64_t none = INT64_MAX;
    std::vector<std::int64_t> best(n + 1, none);
    std::vector<std::size_t> last(n + 1, 0);
    best[0] = 0;
    for (std::size_t to = 1; to <= n; ++to) {
        for (std::size_t from = to - 1; from + 16 >= to; --from) {
            std::int64_t cost = vocabulary_cost(keys, from, to);
            if (to - from >= 2) {
                if (const std::string* target = file_word(from, to)) {
                    std::int64_t entry = vocabulary.entry_cost();
                    entry = std::min<std::int64_t>(entry, cost);
                    if (row.words.form.parse == word_parse::likeliest_by_target) {
                        std::vector<std::uint16_t> gb;
                        for (std::size_t i = 0; 2 * i < target->size(); ++i) gb.push_back(code_at(*target, i));
                        entry = std::min<std::int64_t>(entry, vocabulary_cost(gb, 0, gb.size()));
                    }
                    cost = std::min<std::int64_t>(cost, entry);
                }
            }
            if (to - from == 1 && cost == words::no_cost) cost = vocabulary.unknown_cost();
            if (cost != words::no_cost) {
                const std::int64_t total = best[from] + cost;
                // Of equal sums, the longer last word.
                if (total < best[to] || (total == best[to] && to - from > to - last[to])) {
                    best[to] = total;
                    last[to] = from;
                }
            }
            if (from == 0) break;
        }
    }
    std::vector<std::size_t> ends;
    for (std::size_t at = n; at > 0; at = last[at]) ends.push_back(at);
    std::size_t from = 0;
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
        const std::size_t to = *end;
        if (const std::string* target = to - from >= 2 ? file_word(from, to) : nullptr) {
            put_text(out, as_written(row, *target));
        } else {
            // The words of the file inside it, by the longest match.
            for (std::size_t at = from; at < to;) {
                std::size_t matched = 0;
                const std::string* inside = nullptr;
                for (std::size_t j = at + 2; j <= to; ++j) {
                    if (const std::string* found = file_word(at, j)) {
                        matched = j - at;
                        inside = found;
                    }
                }
                if (inside != nullptr) {
                    put_text(out, as_written(row, *inside));
                    at += matched;
                } else {
                    put_character(row, out, run[at++]);
                }
            }
        }
        from = to;
    }
}

}  // namespace

std::string convert_by_likeliest_reference(const converter_row& row, const std::string& input,
                                           const word_map& words) {
    const std::vector<character> text = characters_of(row, input);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (!in_run(text[i])) {
            put_character(row, out, text[i++]);
            continue;
        }
        std::vector<character> run;
        while (i < text.size() && in_run(text[i])) run.push_back(text[i++]);
        put_likeliest_run(row, out, run, words);
    }
    return out;
}

bool within_word_bounds(const converter_row& row, const std::string& input) {
    if (row.words.form.parse == word_parse::leftmost_longest) return true;
    std::size_t run = 0;
    for (const character& c : characters_of(row, input)) {
        run = in_run(c) ? run + 1 : 0;
        if (run > static_cast<std::size_t>(look_back)) return false;
    }
    return true;
}

std::string convert_by_reference(const converter_row& row, const std::string& input,
                                 const word_map& words) {
    if (row.words.form.parse != word_parse::leftmost_longest) {
        return convert_by_likeliest_reference(row, input, words);
    }
    const std::vector<character> text = characters_of(row, input);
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
        put_character(row, out, text[i++]);
    }
    return out;
}

}  // namespace support
