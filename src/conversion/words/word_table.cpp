#include "conversion/words/word_table.h"

#include <algorithm>
#include <cstring>

#include "host/text_bytes.h"
#include "mapping/codings.h"

namespace halvetor {

namespace {

constexpr unsigned char tab = 0x09;
using host::line_feed;
constexpr unsigned char comment_mark = '#';
// Below this byte no double-byte character of a word begins, in any coding
// of the word files (GB 2312, Big5, JIS EUC).
constexpr int first_word_lead = 0xA0;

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
            if (byte < first_word_lead) {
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

std::uint64_t edge_key(std::uint32_t node, word_key key) {
    return (static_cast<std::uint64_t>(node) + 1) << 16 | key;
}

std::size_t slot_of(const word_vector<std::uint64_t>& keys, std::uint64_t key) {
    const std::size_t mask = keys.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & mask;
    return slot;
}

// Makes room for one more edge, at most three slots in four taken: a walk
// then probes about two slots a step, and the table of 12,000 words stays
// near half a megabyte.
void make_room_for_edge(word_table& table) {
    const std::size_t edges = table.nodes.size() - 1;
    if (4 * (edges + 1) <= 3 * table.edge_keys.size()) return;
    word_vector<std::uint64_t> old_keys;
    word_vector<std::uint32_t> old_children;
    old_keys.swap(table.edge_keys);
    old_children.swap(table.edge_children);
    const std::size_t size = old_keys.empty() ? 1024 : 2 * old_keys.size();
    table.edge_keys.assign(size, 0);
    table.edge_children.assign(size, word_table::no_node);
    for (std::size_t i = 0; i < old_keys.size(); ++i) {
        if (old_keys[i] == 0) continue;
        const std::size_t slot = slot_of(table.edge_keys, old_keys[i]);
        table.edge_keys[slot] = old_keys[i];
        table.edge_children[slot] = old_children[i];
    }
}

// The child of `node` by the character, made where there is none.
std::uint32_t child_made(word_table& table, std::uint32_t node, word_key key) {
    make_room_for_edge(table);
    const std::uint64_t wanted = edge_key(node, key);
    const std::size_t slot = slot_of(table.edge_keys, wanted);
    if (table.edge_keys[slot] == wanted) return table.edge_children[slot];
    const std::uint32_t child = static_cast<std::uint32_t>(table.nodes.size());
    table.nodes.push_back({-1, false});
    table.nodes[node].leads_on = true;
    table.edge_keys[slot] = wanted;
    table.edge_children[slot] = child;
    return child;
}

// Adds the last word of table.words to the trie. False if it holds the
// word already.
bool link_word(word_table& table) {
    const word_table::word& word = table.words.back();
    std::uint32_t node = 0;
    for (int i = 0; i < word.length; ++i) node = child_made(table, node, table.keys[word.at + i]);
    if (table.nodes[node].word >= 0) return false;
    table.nodes[node].word = static_cast<std::int32_t>(table.words.size() - 1);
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
    table.words.push_back({at, static_cast<std::uint8_t>(source.length)});
    return link_word(table);
}

// Empties the table, with room made for a file of `size` bytes: a line of
// n characters takes 4n + 2 bytes, so the file holds at most size / 4
// characters on its source side, and the trie as many edges; they then go
// in with no growing of the slots.
void clear(word_table& table, std::size_t size) {
    std::fill(table.starts.begin(), table.starts.end(), 0);
    table.words.clear();
    table.keys.clear();
    table.output.clear();
    std::size_t slots = 16;
    while (3 * slots < 4 * (size / 4 + 1)) slots *= 2;
    table.edge_keys.assign(slots, 0);
    table.edge_children.assign(slots, word_table::no_node);
    table.nodes.assign(1, {-1, false});
    table.nodes.reserve(size / 4 + 1);
    table.words.reserve(size / 10 + 1);  // a line of two characters a side takes 10 bytes
    table.keys.reserve(size / 4 + 1);
    table.output.reserve(size / 2 + 1);
}

// A filter of 1 << (64 - shift) bits, at least `bits_a_pair` a pair, with
// the bit of each pair that add() is given.
struct pair_bits {
    word_vector<std::uint64_t>& bits;
    int& shift;
    pair_bits(word_vector<std::uint64_t>& filter, int& filter_shift, std::size_t pairs,
              std::size_t bits_a_pair)
        : bits(filter), shift(filter_shift) {
        shift = 58;  // 64 bits
        while ((std::size_t{1} << (64 - shift)) < bits_a_pair * pairs) --shift;
        bits.assign((std::size_t{1} << (64 - shift)) / 64, 0);
    }
    void add(word_key first, word_key second) {
        const std::uint64_t bit = hash_of_first_two(first, second) >> shift;
        bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
};

// The bits of the first characters, of the first two and of every two
// side by side, once every word is in.
void fill_filters(word_table& table) {
    // The first two are tried at every character of the text; the pairs
    // inside words only where a division looks back, where a false
    // answer makes it look further, so half the bits do.
    pair_bits first_twos(table.pair_filter, table.pair_filter_shift, table.words.size(), 64);
    pair_bits inner_pairs(table.inner_pair_filter, table.inner_pair_filter_shift,
                          table.keys.size(), 32);
    for (const word_table::word& word : table.words) {
        const word_key* keys = &table.keys[word.at];
        table.starts[keys[0] >> 6] |= std::uint64_t{1} << (keys[0] & 63);
        first_twos.add(keys[0], keys[1]);
        for (int i = 1; i < word.length; ++i) inner_pairs.add(keys[i - 1], keys[i]);
    }
}

// Reads the lines into the table until the first that breaks the format;
// next() gives a byte, or end_of_stream.
template <typename byte_source>
bool load(byte_source next, std::size_t size, const word_file_form& form, word_table& table,
          word_file_error& error) {
    clear(table, size);
    table.form = form;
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
                clear(table, 0);
                return false;
            }
        }
        if (byte == end_of_stream) break;
    }
    fill_filters(table);
    return true;
}

}  // namespace

std::uint32_t next_node(const word_table& table, std::uint32_t node, word_key key) {
    const std::uint64_t wanted = edge_key(node, key);
    const std::size_t slot = slot_of(table.edge_keys, wanted);
    return table.edge_keys[slot] == wanted ? table.edge_children[slot] : word_table::no_node;
}

int longest_word_at(const word_table& table, const word_key* text, int count, bool more_may_follow) {
    if (count <= 0 || !starts_word(table, text[0])) return no_word;
    int longest = no_word;
    std::uint32_t node = 0;
    for (int i = 0; i < count; ++i) {
        node = next_node(table, node, text[i]);
        if (node == word_table::no_node) return longest;
        if (table.nodes[node].word >= 0) longest = table.nodes[node].word;
        if (!table.nodes[node].leads_on) return longest;
    }
    return more_may_follow ? undecided : longest;
}

bool parse_word_file(const unsigned char* text, std::size_t size, const word_file_form& form,
                     word_table& table, word_file_error& error) {
    std::size_t at = 0;
    const auto next = [&]() -> code_value { return at < size ? text[at++] : end_of_stream; };
    return load(next, size, form, table, error);
}

bool read_word_file_bytes(const unsigned char* bytes, std::size_t size, const word_file_form& form,
                          word_table& table, word_file_error& error) {
    host::text_in_memory text(bytes, size);
    return load([&] { return text.next(); }, size, form, table, error);
}

}  // namespace halvetor
