// The block loop for WebAssembly with its 128-bit SIMD (the build compiles
// this file with -msimd128): a 64-byte block in four 16-byte quarters, as
// the x86-64 SSE2 build takes it. wasm has no test of the processor at run
// time: this build is in the module made for browsers that accept SIMD
// (halvetor-simd.wasm), and the page takes the module without it where a
// browser does not. The engines turn i8x16.bitmask into one instruction
// (PMOVMSKB on x86-64), and i64.popcnt is a wasm instruction of its own, so
// the output moves on by the count of the line feeds. The steps are those
// of the x86-64 builds (block_loop_vector.h), over wasm's operations.
#include <wasm_simd128.h>

#include "conversion/block_loop_vector.h"

namespace halvetor {

namespace block_loop {
namespace {

struct wasm_simd128_parts {
    using part = v128_t;
    static part splat(unsigned char byte) { return wasm_i8x16_splat(static_cast<char>(byte)); }
    static part load(const unsigned char* from) { return wasm_v128_load(from); }
    static void store(unsigned char* to, part x) { wasm_v128_store(to, x); }
    static part equal_bytes(part x, unsigned char byte) { return wasm_i8x16_eq(x, splat(byte)); }
    static part at_least(part x, unsigned char byte) { return wasm_u8x16_ge(x, splat(byte)); }
    static part either(part a, part b) { return wasm_v128_or(a, b); }
    static part with_low_bit(part x) { return wasm_v128_or(x, splat(1)); }
    static part minus_saturated(part x, part offset) { return wasm_u8x16_sub_sat(x, offset); }
    static std::uint64_t sign_bits(part x) { return static_cast<unsigned>(wasm_i8x16_bitmask(x)); }
};

}  // namespace

constinit const build_functions wasm_simd128_loop = functions_of<vector_build<wasm_simd128_parts>>();

}  // namespace block_loop

}  // namespace halvetor
