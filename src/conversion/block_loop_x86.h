// What the two x86-64 builds of the block loop share: the 16-byte steps of
// plain text and of pairs, in SSE2 for both, and the 64-byte block in parts
// of the vector width its file is compiled for (block_loop_sse2_popcnt.cpp,
// block_loop_avx2.cpp). For those files only.
#pragma once

#include <emmintrin.h>

#include "conversion/block_loop.h"

namespace halvetor {

namespace block_loop {
namespace {

// The bytes of 16 that are not plain seven-bit text (0x80 or more, a line
// feed, a carriage return or 0x1A), as a bit mask.
inline unsigned special_bytes_16(__m128i block) {
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    // Equal bytes compare to 0xFF, so one sign mask covers all four tests.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(block, _mm_cmpeq_epi8(block, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof)));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// The pairs of 16 bytes, read from the first, that are not whole pairs
// within the buffer (see convert_stretch).
inline unsigned broken_pairs_16(__m128i block, __m128i first_lead_vector) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const unsigned leads = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, first_lead_vector), block)));
    const unsigned bad_trails = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof)),
                     _mm_cmpeq_epi8(block, lf))));
    return ~(leads & ~(bad_trails >> 1)) & 0x5555u;
}

// A build over `parts`, the vector type of a part of a 64-byte block and its
// operations: load, store, equal_bytes (0xFF where a byte equals the given
// one), either (or), with_low_bit (every byte with its lowest bit set),
// minus_saturated (less a 16-byte offset in every byte, saturating at zero)
// and sign_bits (the parts' sign mask).
template <typename parts>
struct x86_build {
    using part = typename parts::part;
    static constexpr int part_bytes = sizeof(part);
    static constexpr int block_parts = 64 / part_bytes;

    struct block {
        part piece[block_parts];
    };

    static block load_block(const unsigned char* from) {
        block b;
        for (int i = 0; i < block_parts; ++i) b.piece[i] = parts::load(from + part_bytes * i);
        return b;
    }

    static void store_block(unsigned char* to, const block& b) {
        for (int i = 0; i < block_parts; ++i) parts::store(to + part_bytes * i, b.piece[i]);
    }

    static void copy_64(unsigned char* to, const unsigned char* from) {
        store_block(to, load_block(from));
    }

    // The first lead byte less 0x80 in every byte: a byte from the first
    // lead byte up keeps its top bit when that is taken off, one instruction
    // where a comparison takes two.
    using lead_test = __m128i;
    static lead_test lead_test_for(int first_lead) {
        return _mm_set1_epi8(static_cast<char>(first_lead - 0x80));
    }

    // The sign bits of test applied to each part, as one mask of the block.
    template <typename part_test>
    static std::uint64_t mask_64(const block& b, part_test test) {
        std::uint64_t mask = 0;
        for (int i = 0; i < block_parts; ++i) {
            mask |= parts::sign_bits(test(b.piece[i])) << (part_bytes * i);
        }
        return mask;
    }

    // Not zero if the block holds the byte anywhere. A mask, not a bool: the
    // caller ors it with other masks, and a bool cost a test and a set.
    static std::uint64_t holds_byte(const block& b, unsigned char byte) {
        part found = parts::equal_bytes(b.piece[0], byte);
        for (int i = 1; i < block_parts; ++i) {
            found = parts::either(found, parts::equal_bytes(b.piece[i], byte));
        }
        return parts::sign_bits(found);
    }

    // 0x8E and 0x8F are the bytes that equal 0x8F with their lowest bit set.
    static std::uint64_t holds_single_shift(const block& b) {
        part found = parts::equal_bytes(parts::with_low_bit(b.piece[0]), 0x8F);
        for (int i = 1; i < block_parts; ++i) {
            found = parts::either(found, parts::equal_bytes(parts::with_low_bit(b.piece[i]), 0x8F));
        }
        return parts::sign_bits(found);
    }

    static block_masks masks(const block& b, lead_test offset) {
        return {
            mask_64(b, [&](part x) { return parts::minus_saturated(x, offset); }),
            mask_64(b, [](part x) { return parts::equal_bytes(x, line_feed); }),
            mask_64(b, [](part x) { return parts::equal_bytes(x, carriage_return); }),
            // Where a 0x1A stands does not matter, only whether there is one.
            holds_byte(b, end_of_file_mark),
        };
    }

    static constexpr bool count_breaks_by_popcount = true;

    static constexpr int mask_bits_per_byte = 1;
    static constexpr int plain_step = 16;
    static unsigned special_bytes(const unsigned char* p, unsigned char* out) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        return special_bytes_16(block);
    }

    static constexpr int pair_step = 16;
    static unsigned broken_pairs(const unsigned char* p, int first_lead) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return broken_pairs_16(block, _mm_set1_epi8(static_cast<char>(first_lead)));
    }
};

}  // namespace
}  // namespace block_loop

}  // namespace halvetor
