// The block loop for WebAssembly with its 128-bit SIMD (the build compiles
// this file with -msimd128): a 64-byte block in four 16-byte quarters, as
// the x86-64 SSE2 build takes it. wasm has no test of the processor at run
// time: this build is in the module made for browsers that accept SIMD
// (halvetor-simd.wasm), and the page takes the module without it where a
// browser does not. The engines turn i8x16.bitmask into one instruction
// (PMOVMSKB on x86-64), and i64.popcnt is a wasm instruction of its own, so
// the output moves on by the count of the line feeds.
#include <wasm_simd128.h>

#include "conversion/block_loop.h"

namespace halvetor {

namespace block_loop {
namespace {

inline v128_t splat(unsigned char byte) { return wasm_i8x16_splat(static_cast<char>(byte)); }
inline v128_t load_16(const unsigned char* from) { return wasm_v128_load(from); }
inline void store_16(unsigned char* to, v128_t x) { wasm_v128_store(to, x); }
inline v128_t equal_bytes(v128_t x, unsigned char byte) { return wasm_i8x16_eq(x, splat(byte)); }
inline unsigned sign_bits(v128_t x) { return static_cast<unsigned>(wasm_i8x16_bitmask(x)); }

// The bytes of 16 that are not plain seven-bit text (0x80 or more, a line
// feed, a carriage return or 0x1A), as a bit mask: equal bytes compare to
// 0xFF, so one sign mask covers all four tests.
inline unsigned special_bytes_16(v128_t x) {
    return sign_bits(wasm_v128_or(wasm_v128_or(x, equal_bytes(x, line_feed)),
                                  wasm_v128_or(equal_bytes(x, carriage_return),
                                               equal_bytes(x, end_of_file_mark))));
}

struct wasm_simd128_build {
    static constexpr int block_parts = 4;

    struct block {
        v128_t piece[block_parts];
    };

    static block load_block(const unsigned char* from) {
        block b;
        for (int i = 0; i < block_parts; ++i) b.piece[i] = load_16(from + 16 * i);
        return b;
    }

    static void store_block(unsigned char* to, const block& b) {
        for (int i = 0; i < block_parts; ++i) store_16(to + 16 * i, b.piece[i]);
    }

    static void copy_64(unsigned char* to, const unsigned char* from) {
        store_block(to, load_block(from));
    }

    // The first lead byte less 0x80 in every byte: a byte from the first
    // lead byte up keeps its top bit when that is taken off, saturating.
    using lead_test = v128_t;
    static lead_test lead_test_for(int first_lead) {
        return splat(static_cast<unsigned char>(first_lead - 0x80));
    }

    // The sign bits of test applied to each quarter, as one mask.
    template <typename part_test>
    static std::uint64_t mask_64(const block& b, part_test test) {
        std::uint64_t mask = 0;
        for (int i = 0; i < block_parts; ++i) {
            mask |= static_cast<std::uint64_t>(sign_bits(test(b.piece[i]))) << (16 * i);
        }
        return mask;
    }

    // Not zero if the block holds the byte anywhere.
    static std::uint64_t holds_byte(const block& b, unsigned char byte) {
        v128_t found = equal_bytes(b.piece[0], byte);
        for (int i = 1; i < block_parts; ++i) found = wasm_v128_or(found, equal_bytes(b.piece[i], byte));
        return sign_bits(found);
    }

    // 0x8E and 0x8F are the bytes that equal 0x8F with their lowest bit set.
    static std::uint64_t holds_single_shift(const block& b) {
        const v128_t low_bit = splat(1);
        v128_t found = equal_bytes(wasm_v128_or(b.piece[0], low_bit), 0x8F);
        for (int i = 1; i < block_parts; ++i) {
            found = wasm_v128_or(found, equal_bytes(wasm_v128_or(b.piece[i], low_bit), 0x8F));
        }
        return sign_bits(found);
    }

    static block_masks masks(const block& b, lead_test offset) {
        return {
            mask_64(b, [&](v128_t x) { return wasm_u8x16_sub_sat(x, offset); }),
            mask_64(b, [](v128_t x) { return equal_bytes(x, line_feed); }),
            mask_64(b, [](v128_t x) { return equal_bytes(x, carriage_return); }),
            // Where a 0x1A stands does not matter, only whether there is one.
            holds_byte(b, end_of_file_mark),
        };
    }

    static constexpr bool count_breaks_by_popcount = true;

    static constexpr int mask_bits_per_byte = 1;
    static constexpr int plain_step = 16;
    static unsigned special_bytes(const unsigned char* p, unsigned char* out) {
        const v128_t x = load_16(p);
        store_16(out, x);
        return special_bytes_16(x);
    }

    // Eight pairs at once: the even bytes must be lead bytes, the odd ones
    // no CR, line feed or 0x1A.
    static constexpr int pair_step = 16;
    static unsigned broken_pairs(const unsigned char* p, int first_lead) {
        const v128_t x = load_16(p);
        const unsigned leads =
            sign_bits(wasm_u8x16_ge(x, splat(static_cast<unsigned char>(first_lead))));
        const unsigned bad_trails = sign_bits(wasm_v128_or(
            wasm_v128_or(equal_bytes(x, carriage_return), equal_bytes(x, end_of_file_mark)),
            equal_bytes(x, line_feed)));
        return ~(leads & ~(bad_trails >> 1)) & 0x5555u;
    }
};

static_assert(processor_build<wasm_simd128_build>);

}  // namespace

void convert_with_wasm_simd128_build(const run_tables& tables, text::input& input,
                                     text::output& output) {
    convert_with<wasm_simd128_build, false>(tables, input, output);
}

void count_with_wasm_simd128_build(const run_tables& tables, text::input& input,
                                   text::output& output) {
    convert_with<wasm_simd128_build, true>(tables, input, output);
}

std::size_t convert_word_free_blocks_with_wasm_simd128_build(const run_tables& tables,
        const unsigned char* begin, const unsigned char* stop, const unsigned char* end,
        unsigned char*& out, const unsigned char* room_limit, const word_filter& filter,
        std::uint64_t* substitutes) {
    return convert_word_free_blocks<wasm_simd128_build>(tables, begin, stop, end, out, room_limit,
                                                        filter, substitutes);
}

}  // namespace block_loop

}  // namespace halvetor
