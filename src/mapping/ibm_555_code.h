// Arithmetic between the Big5 grid (157 columns a row) and the IBM 555 grid
// (188 columns a row). Pure functions of the two bytes they are given: a pair
// outside a grid goes through the same steps and gives no code of the other.
#pragma once

#include "mapping/codings.h"

namespace halvetor {

// Big5 entries 1 to 408 keep their number in IBM 555; entries above 408 move
// 93 cells on, so IBM 555 entries 409 to 501 stand for no Big5 code.
constexpr int ibm_555_unshifted_entries = 408;
constexpr int ibm_555_shift = 93;
constexpr int ibm_555_last_mapped_entry = 14851;

void find_ibm(int first, int second, code_value* ibm_first, code_value* ibm_second);
void find_big(int first, int second, code_value* big_first, code_value* big_second);

// True for an IBM 555 pair that find_big turns into a code of the Big5 grid.
bool is_mapped_ibm_555_code(int lead, int trail);

}  // namespace halvetor
