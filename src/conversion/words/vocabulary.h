// The vocabulary that a run of Chinese characters is divided with: the
// words of an ordinary word list with how often each is written, as a cost
// (the less, the likelier). Its compact form (data/halvetcn.voc, made by
// tools/tablegen/vocabulary.py, whose comment gives the layout) is compiled
// into the program and the library and read where it stands: nothing is
// built at start-up and nothing is taken from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mapping/codings.h"

namespace halvetor {

namespace words {

// The compact form's bytes as the build gives them: compiled in, or in the
// page's module handed over by the page before its first conversion
// (vocabulary_browser.cpp). nullptr where there are none.
const unsigned char* vocabulary_data(std::size_t& size);

using word_cost = std::uint32_t;
constexpr word_cost no_cost = 0xFFFF;  // a node that ends no word

class vocabulary {
public:
    using node = std::uint32_t;
    static constexpr node none = 0;

    // The vocabulary of the compact form at `bytes`; one that breaks the
    // form (see sound()) has no words at all.
    vocabulary(const unsigned char* bytes, std::size_t size);
    // The build's (see vocabulary_data).
    static const vocabulary& built_in();

    bool sound() const { return nodes_ != 0; }
    // Whether the links keep every walk inside the nodes: the first
    // children never fall and never pass the end. A walk trusts them; the
    // build's form is checked by its generator and by the tests.
    bool links_hold() const;
    word_cost unknown_cost() const { return unknown_cost_; }
    word_cost entry_cost() const { return entry_cost_; }

    // The node of the one-character word beginning a word, by its GB 2312
    // code (lead byte high), or none.
    node first(std::uint16_t code) const {
        const unsigned lead = code >> 8;
        const unsigned trail = code & 0xFF;
        // A pair of bytes off the grid would fall outside the root's table.
        if (!is_row_94_code(static_cast<int>(lead), static_cast<int>(trail)) || nodes_ == 0) {
            return none;
        }
        const unsigned place = (lead - first_byte) * grid_columns + (trail - first_byte);
        const node found = load32(root_ + 4 * place);
        return found < nodes_ ? found : none;
    }
    // The node reached from `from` by one more character, or none.
    node next(node from, std::uint16_t code) const;
    // Whether some longer word goes on from the node.
    bool leads_on(node at) const { return first_child(at) < first_child(at + 1); }
    // The cost of the word the node ends, or no_cost.
    word_cost cost(node at) const { return load16(node_at(at) + 6); }
    // False where no word holds the two characters side by side.
    bool may_hold_pair(std::uint16_t first, std::uint16_t second) const {
        const std::uint64_t hash = (static_cast<std::uint64_t>(first) << 16 | second) *
                                   0x9E3779B97F4A7C15ull;
        const std::uint64_t bit = hash >> (64 - pair_bits_);
        return nodes_ != 0 && (pairs_[bit >> 3] >> (bit & 7) & 1) != 0;
    }

private:
    static constexpr unsigned first_byte = row_94_first;  // of both bytes of a GB 2312 code
    static constexpr unsigned grid_columns = 94;           // 94 rows of 94 codes
    static constexpr std::size_t header_size = 32;
    static constexpr std::size_t root_size = 4 * grid_columns * grid_columns;
    static constexpr std::size_t node_size = 8;

    // The form is little-endian on every processor.
    static std::uint32_t load32(const unsigned char* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    static std::uint16_t load16(const unsigned char* p) {
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    const unsigned char* node_at(node at) const { return nodes_base_ + node_size * at; }
    node first_child(node at) const { return load32(node_at(at)); }

    const unsigned char* root_ = nullptr;
    const unsigned char* nodes_base_ = nullptr;
    const unsigned char* pairs_ = nullptr;
    std::uint32_t nodes_ = 0;
    int pair_bits_ = 0;
    word_cost unknown_cost_ = 0;
    word_cost entry_cost_ = 0;
};

}  // namespace words

}  // namespace halvetor
