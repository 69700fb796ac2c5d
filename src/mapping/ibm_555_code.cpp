/*
 * Each conversion numbers its pair within one grid, shifts that number across the gap of 93 cells
 * and splits it by the other grid's row width.
 */
#include "mapping/ibm_555_code.h"

namespace halvetor {

void find_ibm(int first, int second, code_value* ibm_first, code_value* ibm_second) {
    // Entry 409 becomes 502, which splits into row 2, column 126, trail byte 0xBE.
    const int big_5_entry = big_5_entry_number(first, second);
    const int ibm_entry =
        big_5_entry > ibm_555_unshifted_entries ? big_5_entry + ibm_555_shift : big_5_entry;
    // Split the entry number counted from 1, so a row's last cell stays in it.
    const int row = (ibm_entry - 1) / ibm_555_columns;
    const int ibm_column = (ibm_entry - 1) % ibm_555_columns + 1;
    const int trail = 0x3F + ibm_column;
    *ibm_first = static_cast<code_value>(ibm_555_lead_first + row);
    *ibm_second = static_cast<code_value>(trail > ibm_555_low_trail_last ? trail + 1 : trail);
}

void find_big(int first, int second, code_value* big_first, code_value* big_second) {
    const int ibm_entry = ibm_555_entry_number(first, second);
    // Entries 409 to 501 would land on 316 to 408, which other IBM 555 codes already hold, so
    // callers need is_mapped_ibm_555_code to tell them apart.
    const int big_5_entry =
        ibm_entry > ibm_555_unshifted_entries ? ibm_entry - ibm_555_shift : ibm_entry;
    const int row = (big_5_entry - 1) / big_5_columns;
    const int big_5_column_number = (big_5_entry - 1) % big_5_columns + 1;
    // Column 63 is 0x7E; column 64 gives 0x7F, which 0x22 carries over the trail gap to 0xA1.
    const int trail = 0x3F + big_5_column_number;
    *big_first = static_cast<code_value>(big_5_lead_first + row);
    *big_second = static_cast<code_value>(trail > big_5_low_trail_last ? trail + 0x22 : trail);
}

bool is_mapped_ibm_555_code(int lead, int trail) {
    if (!in_range(lead, ibm_555_lead_first, ibm_555_lead_last_mapped)) return false;
    if (!in_range(trail, ibm_555_low_trail_first, ibm_555_low_trail_last) &&
        !in_range(trail, ibm_555_high_trail_first, ibm_555_high_trail_last)) {
        return false;
    }
    const int entry = ibm_555_entry_number(lead, trail);
    // Entry 14851 less 93 is 14758, exactly 94 rows of 157.
    return entry <= ibm_555_unshifted_entries ||
           (entry > ibm_555_unshifted_entries + ibm_555_shift && entry <= ibm_555_last_mapped_entry);
}

}  // namespace halvetor
