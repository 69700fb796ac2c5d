// What the vector builds of the block loop share: the x86-64 ones
// (block_loop_sse2_popcnt.cpp, block_loop_avx2.cpp) and the wasm SIMD one
// (block_loop_wasm_simd128.cpp). Each takes a 64-byte block in parts of the
// vector width its file is compiled for, and the steps of plain text and of
// pairs 16 bytes at a time. For those files only.
#pragma once

#include "conversion/block_loop.h"

namespace halvetor {

namespace block_loop {
namespace {

// A build over two sets of vector operations: `parts`, those of a part of
// a 64-byte block, and `step_parts`, those of 16 bytes, for the steps. Each
// set has part, its vector type, and load, store, equal_bytes (0xFF where a
// byte equals the given one), either (or), with_low_bit (every byte with
// its lowest bit set) and sign_bits (the part's sign mask); parts has
// minus_saturated (less the lead test's 16-byte offset in every byte,
// saturating at zero), and step_parts splat (the byte in every place) and
// at_least (0xFF where a byte is the given one or above).
template <typename parts, typename step_parts = parts>
struct vector_build {
    using part = typename parts::part;
    using step = typename step_parts::part;
    static constexpr int part_bytes = sizeof(part);
    static constexpr int block_parts = 64 / part_bytes;
    static_assert(sizeof(step) == 16);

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
    // lead byte up keeps its top bit when that is taken off, saturating; one
    // instruction where a comparison takes two.
    using lead_test = step;
    static lead_test lead_test_for(int first_lead) {
        return step_parts::splat(static_cast<unsigned char>(first_lead - 0x80));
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

    static block_masks masks(const block& b, lead_test leads_from) {
        return {
            mask_64(b, [&](part x) { return parts::minus_saturated(x, leads_from); }),
            mask_64(b, [](part x) { return parts::equal_bytes(x, line_feed); }),
            mask_64(b, [](part x) { return parts::equal_bytes(x, carriage_return); }),
            // Where a 0x1A stands does not matter, only whether there is one.
            holds_byte(b, end_of_file_mark),
        };
    }

    // The count of the line feeds is one instruction on both (POPCNT,
    // i64.popcnt).
    static constexpr bool count_breaks_by_popcount = true;

    static constexpr int mask_bits_per_byte = 1;

    // The bytes of 16 that are not plain seven-bit text (0x80 or more, a
    // line feed, a carriage return or 0x1A): equal bytes compare to 0xFF,
    // so one sign mask covers all four tests.
    static constexpr int plain_step = 16;
    static unsigned special_bytes(const unsigned char* p, unsigned char* out) {
        const step x = step_parts::load(p);
        step_parts::store(out, x);
        const step special = step_parts::either(
            step_parts::either(x, step_parts::equal_bytes(x, line_feed)),
            step_parts::either(step_parts::equal_bytes(x, carriage_return),
                               step_parts::equal_bytes(x, end_of_file_mark)));
        return static_cast<unsigned>(step_parts::sign_bits(special));
    }

    // Eight pairs at once: the even bytes must be lead bytes, the odd ones
    // no CR, line feed or 0x1A.
    static constexpr int pair_step = 16;
    static unsigned broken_pairs(const unsigned char* p, int first_lead) {
        const step x = step_parts::load(p);
        const unsigned leads = static_cast<unsigned>(
            step_parts::sign_bits(step_parts::at_least(x, static_cast<unsigned char>(first_lead))));
        const unsigned bad_trails = static_cast<unsigned>(step_parts::sign_bits(step_parts::either(
            step_parts::either(step_parts::equal_bytes(x, carriage_return),
                               step_parts::equal_bytes(x, end_of_file_mark)),
            step_parts::equal_bytes(x, line_feed))));
        return ~(leads & ~(bad_trails >> 1)) & 0x5555u;
    }
};

}  // namespace
}  // namespace block_loop

}  // namespace halvetor
