// The block loop in plain C++ for any processor, compiled without flags of
// its own: the build of arm64, s390x and every processor without a build of
// its own, and one that x86-64 can be made to take, so that every test run
// checks it. Eight bytes are tested at once in a 64-bit word.
//
// A word is always read with the first byte lowest (a byte swap on a
// big-endian processor, which s390x and arm64 do as part of the load), so
// that byte n of the text is bits 8n to 8n + 7 on every processor, and the
// tests of a word set the top bit of each byte that passes (bit 8n + 7).
#include <cstdint>
#include <cstring>

#include "conversion/block_loop.h"

namespace halvetor {

namespace block_loop {
namespace {

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t tops = 0x8080808080808080u;
constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;

inline std::uint64_t load_word(const unsigned char* from) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap64(word);
    return word;
}

// The top bit of each byte that equals `byte`, exactly: the low seven bits
// plus 0x7F carry into the top bit unless they are all zero, and no byte
// carries into the next.
inline std::uint64_t equal_bytes(std::uint64_t word, unsigned char byte) {
    const std::uint64_t differ = word ^ (ones * byte);
    return ~(((differ & lows) + lows) | differ) & tops;
}

// Not zero if any byte of the word equals `byte`; cheaper than
// equal_bytes, but a borrow may mark the bytes above a true one as well.
inline std::uint64_t holds_byte(std::uint64_t word, unsigned char byte) {
    const std::uint64_t differ = word ^ (ones * byte);
    return (differ - ones) & ~differ & tops;
}

// The top bit of each byte from the first lead byte up, given leads_from:
// 0x80 less the first lead byte's low seven bits, in every byte. For a byte
// with its top bit set, its low seven bits plus leads_from reach 0x80
// exactly when it is the first lead byte or above, and never carry out of
// the byte.
inline std::uint64_t high_bytes(std::uint64_t word, std::uint64_t leads_from) {
    return word & ((word & lows) + leads_from) & tops;
}

// The top bit of each byte from `least` up, for any `least`: the low seven
// bits with the top bit put in, less those of `least`, keep the top bit
// exactly when they are as large, and never borrow from the next byte.
inline std::uint64_t bytes_at_least(std::uint64_t word, int least) {
    const std::uint64_t low_at_least =
        ((word | tops) - ones * static_cast<std::uint64_t>(least & 0x7F)) & tops;
    return least >= 0x80 ? low_at_least & word : (low_at_least | word) & tops;
}

// The top bits of the eight bytes gathered into eight bits, byte n's as bit
// n: the product's term 2^(49 - 7n) moves bit 8n + 7 to bit 56 + n, and no
// two terms of the product meet.
inline std::uint64_t gather_tops(std::uint64_t flags) {
    return (flags * 0x0002040810204081u) >> 56;
}

struct portable_build {
    // A block is read where it stands; its words are loaded for the masks.
    struct block {
        const unsigned char* at;
    };
    static block load_block(const unsigned char* from) { return {from}; }
    static void store_block(unsigned char* to, const block& b) { std::memcpy(to, b.at, 64); }
    static void copy_64(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, 64); }

    using lead_test = std::uint64_t;
    static lead_test lead_test_for(int first_lead) {
        return ones * static_cast<std::uint64_t>(0x80 - (first_lead & 0x7F));
    }

    // One pass over the eight words: a second pass for the carriage returns
    // of only the blocks that hold one counted fewer instructions but ran
    // slower, its words kept in registers that the first pass needs.
    static block_masks masks(const block& b, lead_test leads_from) {
        block_masks found{0, 0, 0, 0};
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t word = load_word(b.at + 8 * i);
            found.high |= gather_tops(high_bytes(word, leads_from)) << (8 * i);
            found.line_feeds |= gather_tops(equal_bytes(word, line_feed)) << (8 * i);
            found.returns |= gather_tops(equal_bytes(word, carriage_return)) << (8 * i);
            found.ends |= holds_byte(word, end_of_file_mark);
        }
        return found;
    }

    // 0x8E and 0x8F are the bytes that equal 0x8F with their lowest bit set.
    static std::uint64_t holds_single_shift(const block& b) {
        std::uint64_t found = 0;
        for (int i = 0; i < 8; ++i) found |= holds_byte(load_word(b.at + 8 * i) | ones, 0x8F);
        return found;
    }

    // Counting bits takes a dozen instructions where the processor has no
    // instruction for it, and the last piece's end gives the same.
    static constexpr bool count_breaks_by_popcount = false;

    static constexpr int mask_bits_per_byte = 8;
    static constexpr int plain_step = 8;
    static std::uint64_t special_bytes(const unsigned char* p, unsigned char* out) {
        std::memcpy(out, p, 8);
        const std::uint64_t word = load_word(p);
        return (word | equal_bytes(word, line_feed) | equal_bytes(word, carriage_return) |
                equal_bytes(word, end_of_file_mark)) &
               tops;
    }

    // Four pairs at once: the even bytes must be lead bytes, the odd ones no
    // CR, line feed or 0x1A.
    static constexpr int pair_step = 8;
    static std::uint64_t broken_pairs(const unsigned char* p, int first_lead) {
        constexpr std::uint64_t even_tops = 0x0080008000800080u;
        const std::uint64_t word = load_word(p);
        const std::uint64_t leads = bytes_at_least(word, first_lead);
        const std::uint64_t bad_trails = equal_bytes(word, carriage_return) |
                                         equal_bytes(word, end_of_file_mark) |
                                         equal_bytes(word, line_feed);
        return ~(leads & ~(bad_trails >> 8)) & even_tops;
    }
};

}  // namespace

constinit const build_functions portable_loop = functions_of<portable_build>();

}  // namespace block_loop

}  // namespace halvetor
