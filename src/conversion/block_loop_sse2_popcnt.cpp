// The block loop for x86-64 processors with SSE2 and POPCNT (the build
// compiles this file with -msse2 -mpopcnt): a 64-byte block in four 16-byte
// quarters. After each block the output moves on by the count of its line
// feeds, one POPCNT instruction where counting bits takes a dozen without it.
#include <emmintrin.h>

#include "conversion/block_loop_x86.h"

namespace halvetor {

namespace block_loop {
namespace {

struct sse2_popcnt_parts {
    using part = __m128i;
    static part load(const unsigned char* from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    }
    static void store(unsigned char* to, part x) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), x);
    }
    static part equal_bytes(part x, unsigned char byte) {
        return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(byte)));
    }
    static part either(part a, part b) { return _mm_or_si128(a, b); }
    static part with_low_bit(part x) { return _mm_or_si128(x, _mm_set1_epi8(1)); }
    static part minus_saturated(part x, __m128i offset) { return _mm_subs_epu8(x, offset); }
    static std::uint64_t sign_bits(part x) {
        // The sign mask has no bits above 15, but through std::uint16_t gcc
        // would clear them again: a zero extension per quarter.
        return static_cast<unsigned>(_mm_movemask_epi8(x));
    }
};

}  // namespace

void convert_with_sse2_popcnt_build(const run_tables& tables, text::input& input,
                          text::output& output) {
    convert_with<x86_build<sse2_popcnt_parts>, false>(tables, input, output);
}

void count_with_sse2_popcnt_build(const run_tables& tables, text::input& input, text::output& output) {
    convert_with<x86_build<sse2_popcnt_parts>, true>(tables, input, output);
}

std::size_t convert_word_free_blocks_with_sse2_popcnt_build(const run_tables& tables,
        const unsigned char* begin, const unsigned char* stop, const unsigned char* end,
        unsigned char*& out, const unsigned char* room_limit, const word_filter& filter,
        std::uint64_t* substitutes) {
    return convert_word_free_blocks<x86_build<sse2_popcnt_parts>>(tables, begin, stop, end, out, room_limit, filter,
                                        substitutes);
}

}  // namespace block_loop

}  // namespace halvetor
