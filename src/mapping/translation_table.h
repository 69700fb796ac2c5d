// The translation table: what a translation file holds, how its bytes are
// read into a table, and the two table lookups.
#pragma once

#include <cstddef>

#include "mapping/codings.h"

namespace halvetor {

// Entries 0 to 15,999; entry n holds record n of a translation file.
constexpr int translation_table_entries = 16000;
constexpr int last_translation_entry = translation_table_entries - 1;

using code_table = code_value[translation_table_entries][2];

// Reads a translation file's records into the table, from a byte source
// that gives its bytes as a text stream does (carriage returns dropped,
// end_of_stream at the end or at a 0x1A): three bytes a record, the two
// target bytes, then a separator that is thrown away. Only the separator's
// read decides the end, so a record cut short keeps -1 in the values it
// lacks. Reading stops at the last entry, so an oversize file (or one that
// never ends) cannot reach past the table. Entry 0, and the entries after
// the last record, are left as they were.
template <typename byte_source>
void read_translation_records(code_table& table, byte_source next_byte) {
    for (int n = 1; n <= last_translation_entry; ++n) {
        table[n][0] = next_byte();
        table[n][1] = next_byte();
        if (next_byte() == end_of_stream) break;
    }
}

// The same from the file's bytes in memory, read by the same text rules.
void read_translation_records(code_table& table, const unsigned char* bytes, std::size_t size);

// The lookups index the table with these numbers unchecked: the last code of
// either grid must have its entry.
static_assert(big_5_entry_number(big_5_lead_last, big_5_high_trail_last) <= last_translation_entry);
static_assert(row_94_entry_number(row_94_last, row_94_last) <= last_translation_entry);

// Lookups in a table, for a source in either grid. A pair outside the
// source grid (the end-of-stream value included) gives the no-equivalent
// mark; nothing outside the table is read.
// Serves every table of the 94 by 94 grid: GB 2312 -> Big5, GB 2312 <-> JIS
// EUC, JIS EUC -> Big5.
void find_gb_big_code(const code_table& table, code_value lead, code_value trail,
                      code_value* first, code_value* second);
// Serves every table of the Big5 grid: Big5 -> GB 2312, Big5 -> JIS EUC.
void find_big_gb_code(const code_table& table, code_value lead, code_value trail,
                      code_value* first, code_value* second);

}  // namespace halvetor
