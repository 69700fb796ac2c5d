// The block loop for x86-64 processors with SSE2 and POPCNT (the build
// compiles this file with -msse2 -mpopcnt): a 64-byte block in four 16-byte
// quarters. After each block the output moves on by the count of its line
// feeds, one POPCNT instruction where counting bits takes a dozen without it.
#include "conversion/block_loop_x86.h"

namespace halvetor {

namespace block_loop {

constinit const build_functions sse2_popcnt_loop = functions_of<vector_build<sse2_parts>>();

}  // namespace block_loop

}  // namespace halvetor
