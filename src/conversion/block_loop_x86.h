// The 16-byte SSE2 operations of the x86-64 builds of the block loop
// (block_loop_sse2_popcnt.cpp, block_loop_avx2.cpp): the parts of the SSE2
// build's blocks and the steps of both. For those files only.
#pragma once

#include <emmintrin.h>

#include "conversion/block_loop_vector.h"

namespace halvetor {

namespace block_loop {
namespace {

struct sse2_parts {
    using part = __m128i;
    static part splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static part load(const unsigned char* from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    }
    static void store(unsigned char* to, part x) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), x);
    }
    static part equal_bytes(part x, unsigned char byte) { return _mm_cmpeq_epi8(x, splat(byte)); }
    // The bytes the unsigned maximum leaves as they are.
    static part at_least(part x, unsigned char byte) {
        return _mm_cmpeq_epi8(_mm_max_epu8(x, splat(byte)), x);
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
}  // namespace block_loop

}  // namespace halvetor
