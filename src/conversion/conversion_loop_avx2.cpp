// The block loop compiled for processors with AVX2, BMI2 and POPCNT (the
// build gives this file -mavx2 -mbmi -mbmi2 -mpopcnt), so that its block runs
// test each 64-byte block in two 32-byte halves. conversion_loop.cpp calls it
// only where the processor has them. Built without those options (as the
// fuzzing script builds every file), it is the SSE2 loop again.
#include "conversion/block_loop.h"

namespace block_loop {

void convert_text_blocks_avx2(host::text_input& input, host::text_output& output) {
    convert_blocks<false>(input, output);
}

}  // namespace block_loop
