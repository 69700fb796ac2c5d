// The words of one word file, for the word layer: each source word of two
// to sixteen double-byte characters with the bytes written for it. One plain object per conversion, so that whatever
// runs a conversion owns its words; nothing here is process-wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/conversion_loop.h"
#include "host/allocation.h"
#include "mapping/code_types.h"

namespace halvetor {

// A character as the table keys it: the two bytes of its code in the
// source text, lead byte high. A pair that is no code of the source grid
// is a key of no word, so a run of characters ends there.
using word_key = std::uint16_t;

constexpr word_key key_of(unsigned lead, unsigned trail) {
    return static_cast<word_key>(lead << 8 | trail);
}

constexpr int shortest_word = 2;
constexpr int longest_word = 16;

// What a word file's two sides are, and how their characters meet the
// text: a source character as the source text holds it, a target character
// as it is written (by the arithmetic between Big5 and IBM 555, or as it
// stands where the route is null).
//
// And how a run is divided into words: from left to right by the longest
// word of the file, or into the likeliest words of the vocabulary, whose
// characters are those of GB 2312: the source characters themselves, or
// (from Big5) the characters the table writes for them.
enum class word_parse : std::uint8_t {
    leftmost_longest,
    likeliest_by_source,
    likeliest_by_target,
};

struct word_file_form {
    bool big_5_source = false;  // source words in the Big5 grid, else in the 94 by 94 grid
    bool big_5_target = false;
    code_pair (*source_route)(code_value lead, code_value trail) = nullptr;
    code_pair (*target_route)(code_value lead, code_value trail) = nullptr;
    word_parse parse = word_parse::leftmost_longest;
};

// The table's storage, taken as the rest of the core takes memory.
template <typename T>
using word_vector = std::vector<T, host::allocator<T>>;

struct word_table {
    word_file_form form;
    // One bit per key: whether some word begins with that character.
    word_vector<std::uint64_t> starts = word_vector<std::uint64_t>(65536 / 64);
    // The words in the order of the file.
    struct word {
        std::uint32_t at;  // index of its first character in keys and of its bytes in output
        std::uint8_t length;
    };
    word_vector<word> words;
    word_vector<word_key> keys;
    word_vector<unsigned char> output;  // two bytes per character
    // The words as a trie: node 0 the root, each other node a beginning of
    // some word. The edges are an open-addressing table keyed by the node
    // and the next character, so that each step of a walk costs one probe
    // or a few, however many words share the characters before it.
    static constexpr std::uint32_t no_node = 0;
    word_vector<std::uint64_t> edge_keys;  // (node + 1) << 16 | character, 0 for a free slot
    word_vector<std::uint32_t> edge_children;
    struct node {
        std::int32_t word;  // the word the node ends, or -1
        bool leads_on;      // some longer word goes on from it
    };
    word_vector<node> nodes;
    // One bit per hash of the first two characters of a word, at least
    // 64 bits per word: a pair of characters whose bit is clear begins no
    // word, which tells most other pairs apart at the cost of one load.
    // Its size in bits is 1 << (64 - pair_filter_shift).
    word_vector<std::uint64_t> pair_filter = word_vector<std::uint64_t>(1);
    int pair_filter_shift = 58;
    // The same, with at least 32 bits a pair, for every two characters that
    // stand side by side in a word: where a pair's bit is clear, no word
    // goes on across the pair.
    word_vector<std::uint64_t> inner_pair_filter = word_vector<std::uint64_t>(1);
    int inner_pair_filter_shift = 58;
};

inline bool starts_word(const word_table& table, word_key key) {
    return (table.starts[key >> 6] >> (key & 63) & 1) != 0;
}

inline std::uint64_t hash_of_first_two(word_key first, word_key second) {
    return stop_pair_hash(first, second);
}

// The filter of the table, for the block runs.
inline stop_filter filter_of(const word_table& table) {
    return {table.starts.data(), table.pair_filter.data(), table.pair_filter_shift};
}

// False where no word begins with the two characters.
inline bool may_begin_word(const word_table& table, word_key first, word_key second) {
    const std::uint64_t bit = hash_of_first_two(first, second) >> table.pair_filter_shift;
    return (table.pair_filter[bit >> 6] >> (bit & 63) & 1) != 0;
}

// False where no word holds the two characters side by side.
inline bool may_hold_pair(const word_table& table, word_key first, word_key second) {
    const std::uint64_t bit = hash_of_first_two(first, second) >> table.inner_pair_filter_shift;
    return (table.inner_pair_filter[bit >> 6] >> (bit & 63) & 1) != 0;
}

// The node reached from `node` by the character, or no_node. From the
// root, the first character of a word.
std::uint32_t next_node(const word_table& table, std::uint32_t node, word_key key);

// The bytes written for the word numbered `index`, and its length.
inline const unsigned char* word_output(const word_table& table, int index) {
    return &table.output[2 * static_cast<std::size_t>(table.words[static_cast<std::size_t>(index)].at)];
}
inline int word_length(const word_table& table, int index) {
    return table.words[static_cast<std::size_t>(index)].length;
}

// The longest word at the start of `text` (`count` characters): its index
// in table.words, or no_word. With `more_may_follow`, a word longer than
// the text that begins with all of it may still match, and the answer is
// undecided instead. Takes at most one step of the trie per character.
constexpr int no_word = -1;
constexpr int undecided = -2;
int longest_word_at(const word_table& table, const word_key* text, int count, bool more_may_follow);

// Builds the table from a word file's bytes as a stream gives them (carriage
// returns already dropped, the end at 0x1A already met). False, with the
// line number and the reason, for a line that breaks the format; of several,
// the first.
struct word_file_error {
    long line;
    const char* reason;
};
bool parse_word_file(const unsigned char* text, std::size_t size, const word_file_form& form,
                     word_table& table, word_file_error& error);

// The same from the file's bytes as they stand, read by the text rules: a
// carriage return is dropped, a 0x1A ends the file.
bool read_word_file_bytes(const unsigned char* bytes, std::size_t size, const word_file_form& form,
                          word_table& table, word_file_error& error);

}  // namespace halvetor
