/*
 * Checks the compact vocabulary's bytes once, then walks them in place as a tree of characters.
 * The constructor sets pointers into the caller's bytes, which must outlive the object. A walk
 * starts at first() and goes on through next(), which trusts the links that links_hold() can
 * check.
 */
#include "conversion/words/vocabulary.h"

namespace halvetor {

namespace words {

namespace {

constexpr unsigned char magic[8] = {'H', 'A', 'L', 'V', 'V', 'O', 'C', 1};

}  // namespace

vocabulary::vocabulary(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size < header_size + root_size || std::memcmp(bytes, magic, sizeof magic) != 0) return;
    const std::uint32_t nodes = load32(bytes + 8);
    const std::uint32_t pair_bits = load32(bytes + 12);
    // The size test above keeps this subtraction from wrapping; dividing avoids a product that
    // could overflow. Three bits are the least that fill a whole byte of pairs.
    if (nodes == 0 || nodes > (size - header_size - root_size) / node_size || pair_bits < 3 ||
        pair_bits > 32) {
        return;
    }
    // One node more than counted: its first child closes the last node's range of children.
    const std::size_t pairs_at = header_size + root_size + node_size * (std::size_t{nodes} + 1);
    if (size != pairs_at + (std::size_t{1} << pair_bits) / 8) return;
    root_ = bytes + header_size;
    nodes_base_ = bytes + header_size + root_size;
    pairs_ = bytes + pairs_at;
    pair_bits_ = static_cast<int>(pair_bits);
    unknown_cost_ = load16(bytes + 16);
    entry_cost_ = load16(bytes + 18);
    if (load32(nodes_base_ + node_size * nodes) != nodes) return;
    // Set last, so that every early return leaves sound() false.
    nodes_ = nodes;
}

// Each child lies after its parent, so a walk cannot circle. First children 3, 3, 5, 5, 5 and the
// closing 5 hold for five nodes: node 1 has children 3 and 4, the others none.
bool vocabulary::links_hold() const {
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i <= nodes_; ++i) {
        const std::uint32_t child = first_child(i);
        if (child < previous || child > nodes_ || (child < nodes_ && child <= i)) return false;
        previous = child;
    }
    return nodes_ != 0;
}

// The bytes are asked for once, at the first call, and that answer stays.
const vocabulary& vocabulary::built_in() {
    static const vocabulary given = [] {
        std::size_t size = 0;
        const unsigned char* bytes = vocabulary_data(size);
        return vocabulary(bytes, size);
    }();
    return given;
}

vocabulary::node vocabulary::next(node from, std::uint16_t code) const {
    // The children stand in the order of their codes: a binary search, and
    // a walk along the last few, which share a cache line or two.
    node low = first_child(from);
    node high = first_child(from + 1);
    // The code, if present, stays in low up to but not including high. From 10 to 30, a smaller
    // code at 20 leaves 21 to 30, a larger one at 25 leaves four to walk.
    while (high - low > 8) {
        const node middle = low + (high - low) / 2;
        const std::uint16_t at = load16(node_at(middle) + 4);
        if (at == code) return middle;
        if (at < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (; low < high; ++low) {
        if (load16(node_at(low) + 4) == code) return low;
    }
    return none;
}

}  // namespace words

}  // namespace halvetor
