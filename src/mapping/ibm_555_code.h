// Arithmetic between the Big5 grid (157 columns a row) and the IBM 555 grid
// (188 columns a row). Pure functions of the two bytes they are given: a pair
// outside a grid goes through the same steps and gives no code of the other.
#pragma once

#include "mapping/code_types.h"

// IBM 555 grid: lead from 0x89, one row each; trail 0x40 to 0x7E (columns 1
// to 63) and 0x80 to 0xFC (columns 64 to 188); 0x7F has no column.
constexpr int ibm_555_lead_first = 0x89;
constexpr int ibm_555_lead_last_mapped = 0xD7;
constexpr int ibm_555_columns = 188;

// Big5 entries 1 to 408 keep their number in IBM 555; entries above 408 move
// 93 cells on, so IBM 555 entries 409 to 501 stand for no Big5 code.
constexpr int ibm_555_unshifted_entries = 408;
constexpr int ibm_555_shift = 93;
constexpr int ibm_555_last_mapped_entry = 14851;

// IBM 555 entry number, counted from 1 (89 40 is 1): 0x40 is column 1, 0x7E
// column 63, 0x80 column 64, 0xFC column 188.
constexpr int ibm_555_entry_number(int lead, int trail) {
    return (lead - ibm_555_lead_first) * ibm_555_columns + trail - 0x3F - (trail > 0x7E ? 1 : 0);
}

void find_ibm(int first, int second, code_value* ibm_first, code_value* ibm_second);
void find_big(int first, int second, code_value* big_first, code_value* big_second);

// True for an IBM 555 pair that find_big turns into a code of the Big5 grid.
bool is_mapped_ibm_555_code(int lead, int trail);
