// The tables the block-wise loop reads: built once per run of a
// conversion from its settings, its translation table and its substitute.
#pragma once

#include <cstdint>

namespace halvetor {

namespace block_loop {

// What a byte of the input buffer asks of the loop. A single shift (0x8E
// or 0x8F of JIS EUC text) and what follows it go through the stream.
enum byte_kind : unsigned char { plain, lead, line_end, dropped, stream_end, single_shift };

struct run_tables {
    byte_kind kind[256];
    // The bytes written for a lead byte and a trail byte. Indexed by both
    // whole bytes, so a step of pairs (eight in the 16-byte builds, four in
    // the portable one) can be looked up before they are checked;
    // the entries for bytes below the first lead byte are never filled and
    // never kept. The number of an entry is the pair's two bytes as the
    // processor reads them in one 16-bit load (see pair_number).
    std::uint16_t pair_words[256 * 256];
    // One bit per entry (by the same number): whether it is the substitute,
    // written for a pair that has no equivalent. The entry of a pair is
    // compared with substitute_word; only where the two are alike (rare:
    // the substitute, or a character whose equivalent has the substitute's
    // bytes) is the bit looked at, to count substitutes.
    std::uint64_t substitute_pairs[256 * 256 / 64];
    std::uint16_t substitute_word;
    unsigned char substitute[2];
    int first_lead;
    bool pairs_hold_line_feed;  // then pair bytes go out through put_byte
    bool reads_single_shifts;   // JIS EUC text: 0x8E and 0x8F are single shifts
};

// The number of a pair's entry: its lead byte and trail byte as one 16-bit
// load from memory gives them, so the block loop needs no byte swap (on a
// little-endian processor the trail byte is high); a swap cost two of the
// thirteen instructions per pair.
constexpr unsigned pair_number(unsigned lead_byte, unsigned trail) {
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        return trail << 8 | lead_byte;
    } else {
        return lead_byte << 8 | trail;
    }
}

}  // namespace block_loop

}  // namespace halvetor
