#include "conversion/words/word_table.h"

#include <algorithm>
#include <cstring>

#include "mapping/codings.h"

namespace {

constexpr unsigned char tab = 0x09;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_file_mark = 0x1A;
constexpr unsigned char comment_mark = '#';
constexpr int chinese_first_lead = 0xA0;

constexpr const char* single_byte_reason = "single-byte character in a word";
constexpr const char* lengths_reason = "words of different lengths";
constexpr const char* grid_reason = "code outside the grid";
constexpr const char* twice_reason = "word given twice";
constexpr const char* too_long_reason = "word too long";
constexpr const char* too_short_reason = "word too short";

// One side of a line, read a byte at a time: its characters (the first
// sixteen kept), their count, and the first fault met.
struct word_side {
    explicit word_side(bool big_5_grid) : big_5(big_5_grid) {}
    bool big_5;
    word_key keys[longest_word] = {};
    int length = 0;
    int lead = -1;  // a lead byte waiting for its trail
    const char* fault = nullptr;

    void take(unsigned char byte) {
        if (fault != nullptr) return;
        if (lead < 0) {
            if (byte < chinese_first_lead) {
                fault = single_byte_reason;
            } else {
                lead = byte;
            }
            return;
        }
        const bool on_grid = big_5 ? is_big_5_code(lead, byte) : is_row_94_code(lead, byte);
        if (!on_grid) {
            fault = grid_reason;
        } else if (length < longest_word) {
            keys[length] = key_of(static_cast<unsigned>(lead), byte);
        }
        ++length;
        lead = -1;
    }

    // The side's fault once its last byte is taken: a lead byte left
    // without its trail is a code cut in half.
    const char* finish() {
        if (fault == nullptr && lead >= 0) fault = grid_reason;
        return fault;
    }
};

// The fault of a whole line, source and target side read.
const char* line_fault(word_side& source, word_side& target) {
    if (const char* fault = source.finish()) return fault;
    if (const char* fault = target.finish()) return fault;
    if (source.length != target.length) return lengths_reason;
    if (source.length > longest_word) return too_long_reason;
    if (source.length < shortest_word) return too_short_reason;
    return nullptr;
}

code_pair through(code_pair (*route)(code_value, code_value), word_key key) {
    const code_value lead = static_cast<code_value>(key >> 8);
    const code_value trail = static_cast<code_value>(key & 0xFF);
    return route == nullptr ? code_pair{lead, trail} : route(lead, trail);
}

std::uint32_t first_two_of(const word_key* keys) {
    return static_cast<std::uint32_t>(keys[0]) << 16 | keys[1];
}

std::size_t slot_of(const word_table& table, const word_key* keys) {
    const std::size_t mask = table.groups.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hash_of_first_two(keys[0], keys[1]) >> 40) & mask;
    const std::uint32_t first_two = first_two_of(keys);
    while (table.groups[slot].first_word != word_table::no_next &&
           table.groups[slot].first_two != first_two) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// Makes room for one more group, at most half of the slots taken.
void make_room_for_group(word_table& table) {
    if (2 * (table.group_count + 1) <= table.groups.size()) return;
    word_vector<word_table::group> old;
    old.swap(table.groups);
    table.groups.assign(old.empty() ? 1024 : 2 * old.size(), {0, word_table::no_next});
    for (const word_table::group& group : old) {
        if (group.first_word == word_table::no_next) continue;
        const word_key* keys = &table.keys[table.words[group.first_word].at];
        table.groups[slot_of(table, keys)] = group;
    }
}

bool same_keys(const word_key* a, const word_key* b, int length) {
    return std::memcmp(a, b, sizeof a[0] * static_cast<std::size_t>(length)) == 0;
}

// Adds the last word of table.words to its group, after the longer words
// and before the shorter ones. False if the group holds it already.
bool link_word(word_table& table) {
    const std::uint32_t index = static_cast<std::uint32_t>(table.words.size() - 1);
    word_table::word& word = table.words.back();
    const word_key* keys = &table.keys[word.at];
    make_room_for_group(table);
    word_table::group& group = table.groups[slot_of(table, keys)];
    std::uint32_t* link = &group.first_word;
    if (*link == word_table::no_next) {
        group.first_two = first_two_of(keys);
        ++table.group_count;
    }
    while (*link != word_table::no_next && table.words[*link].length >= word.length) {
        const word_table::word& other = table.words[*link];
        if (other.length == word.length && same_keys(&table.keys[other.at], keys, word.length)) {
            return false;
        }
        link = &table.words[*link].next;
    }
    word.next = *link;
    *link = index;
    return true;
}

// Keeps the word of a sound line: its characters as the text holds them,
// its bytes as they are written.
bool keep_word(const word_side& source, const word_side& target, const word_file_form& form,
               word_table& table) {
    const std::uint32_t at = static_cast<std::uint32_t>(table.keys.size());
    for (int i = 0; i < source.length; ++i) {
        const code_pair in = through(form.source_route, source.keys[i]);
        table.keys.push_back(key_of(static_cast<unsigned>(in.first), static_cast<unsigned>(in.second)));
        const code_pair out = through(form.target_route, target.keys[i]);
        table.output.push_back(static_cast<unsigned char>(out.first));
        table.output.push_back(static_cast<unsigned char>(out.second));
    }
    table.words.push_back({at, word_table::no_next, static_cast<std::uint8_t>(source.length)});
    return link_word(table);
}

void clear(word_table& table) {
    std::fill(table.starts.begin(), table.starts.end(), 0);
    table.words.clear();
    table.keys.clear();
    table.output.clear();
    table.groups.assign(16, {0, word_table::no_next});
    table.group_count = 0;
}

// The bits of the first characters and of the first two, once every word is in.
void fill_filters(word_table& table) {
    int filter_shift = 58;  // 64 bits
    while ((std::size_t{1} << (64 - filter_shift)) < 64 * table.group_count) --filter_shift;
    table.pair_filter_shift = filter_shift;
    table.pair_filter.assign((std::size_t{1} << (64 - filter_shift)) / 64, 0);
    for (const word_table::word& word : table.words) {
        const word_key* keys = &table.keys[word.at];
        table.starts[keys[0] >> 6] |= std::uint64_t{1} << (keys[0] & 63);
        const std::uint64_t bit = hash_of_first_two(keys[0], keys[1]) >> filter_shift;
        table.pair_filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
}

// Reads the lines into the table until the first that breaks the format;
// next() gives a byte, or end_of_stream.
template <typename byte_source>
bool load(byte_source next, const word_file_form& form, word_table& table, word_file_error& error) {
    clear(table);
    long line = 1;
    for (;; ++line) {
        code_value byte = next();
        if (byte == end_of_stream) break;
        if (byte == line_feed) continue;
        if (byte == comment_mark) {
            while (byte != end_of_stream && byte != line_feed) byte = next();
        } else {
            word_side source(form.big_5_source);
            word_side target(form.big_5_target);
            word_side* side = &source;
            for (; byte != end_of_stream && byte != line_feed; byte = next()) {
                if (byte == tab && side == &source) {
                    side = &target;
                } else {
                    side->take(static_cast<unsigned char>(byte));
                }
            }
            const char* fault = line_fault(source, target);
            if (fault == nullptr && !keep_word(source, target, form, table)) fault = twice_reason;
            if (fault != nullptr) {
                error = {line, fault};
                clear(table);
                return false;
            }
        }
        if (byte == end_of_stream) break;
    }
    fill_filters(table);
    return true;
}

}  // namespace

int longest_word_at(const word_table& table, const word_key* text, int count, bool more_may_follow) {
    if (count <= 0 || !starts_word(table, text[0])) return no_word;
    if (count < shortest_word) return more_may_follow ? undecided : no_word;
    if (!may_begin_word(table, text[0], text[1])) return no_word;
    for (std::uint32_t i = table.groups[slot_of(table, text)].first_word; i != word_table::no_next;
         i = table.words[i].next) {
        const word_table::word& word = table.words[i];
        const word_key* keys = &table.keys[word.at];
        const int compared = word.length < count ? word.length : count;
        int same = shortest_word;
        while (same < compared && keys[same] == text[same]) ++same;
        if (same < compared) continue;
        if (word.length <= count) return static_cast<int>(i);
        if (more_may_follow) return undecided;
    }
    return no_word;
}

bool parse_word_file(const unsigned char* text, std::size_t size, const word_file_form& form,
                     word_table& table, word_file_error& error) {
    std::size_t at = 0;
    const auto next = [&]() -> code_value { return at < size ? text[at++] : end_of_stream; };
    return load(next, form, table, error);
}

bool read_word_file_bytes(const unsigned char* bytes, std::size_t size, const word_file_form& form,
                          word_table& table, word_file_error& error) {
    std::size_t at = 0;
    const auto next = [&]() -> code_value {
        while (at < size) {
            const unsigned char byte = bytes[at++];
            if (byte == carriage_return) continue;
            if (byte == end_of_file_mark) break;
            return byte;
        }
        at = size;
        return end_of_stream;
    };
    return load(next, form, table, error);
}
