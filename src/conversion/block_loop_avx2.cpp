// The block loop for x86-64 processors with AVX2, BMI, BMI2 and POPCNT (the
// build compiles this file with -mavx2 -mbmi -mbmi2 -mpopcnt): a 64-byte
// block in two 32-byte halves, half the compares, sign masks, loads and
// stores of quarters; the steps are the SSE2 build's, 16 bytes each. Its own
// file, since gcc 12 and clang 14 inline no 256-bit intrinsics into a
// function built for several targets by attribute.
#include <immintrin.h>

#include "conversion/block_loop_x86.h"

namespace halvetor {

namespace block_loop {
namespace {

struct avx2_parts {
    using part = __m256i;
    static part load(const unsigned char* from) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    }
    static void store(unsigned char* to, part x) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), x);
    }
    static part equal_bytes(part x, unsigned char byte) {
        return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(byte)));
    }
    static part either(part a, part b) { return _mm256_or_si256(a, b); }
    static part with_low_bit(part x) { return _mm256_or_si256(x, _mm256_set1_epi8(1)); }
    static part minus_saturated(part x, __m128i offset) {
        return _mm256_subs_epu8(x, _mm256_broadcastsi128_si256(offset));
    }
    static std::uint64_t sign_bits(part x) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
    }
};

}  // namespace

constinit const build_functions avx2_loop = functions_of<vector_build<avx2_parts, sse2_parts>>();

}  // namespace block_loop

}  // namespace halvetor
