// The translation table, the loader and the two table lookups.
#pragma once

#include "host/files.h"
#include "mapping/code_types.h"

// Entries 0 to 15,999; entry n holds record n of the loaded translation file.
constexpr int translation_table_entries = 16000;
constexpr int last_translation_entry = translation_table_entries - 1;

extern code_value translation_table[translation_table_entries][2];

// Loads TRANSLATIONSFILESDIR + name (a file name without directory) into
// translation_table; ends the process with a message when the file cannot be
// had.
void read_translation_table(const char* name);

// Whether the file is the translation file TRANSLATIONSFILESDIR + name.
bool is_translation_file(const char* name, const host::file_identity& file);

// Grid of GB 2312 and JIS EUC: 94 lead bytes by 94 trail bytes, each 0xA1 to 0xFE.
constexpr int row_94_first = 0xA1;
constexpr int row_94_last = 0xFE;
constexpr int row_94_columns = 94;

// Grid of Big5: lead 0xA1 to 0xFE; 157 columns, trail 0x40 to 0x7E (columns
// 1 to 63) and 0xA1 to 0xFE (columns 64 to 157).
constexpr int big_5_lead_first = 0xA1;
constexpr int big_5_lead_last = 0xFE;
constexpr int big_5_low_trail_first = 0x40;
constexpr int big_5_low_trail_last = 0x7E;
constexpr int big_5_high_trail_first = 0xA1;
constexpr int big_5_high_trail_last = 0xFE;
constexpr int big_5_columns = 157;

constexpr bool in_range(int value, int low, int high) {
    return static_cast<unsigned>(value - low) <= static_cast<unsigned>(high - low);
}

constexpr bool is_row_94_code(int lead, int trail) {
    return in_range(lead, row_94_first, row_94_last) && in_range(trail, row_94_first, row_94_last);
}

constexpr bool is_big_5_code(int lead, int trail) {
    return in_range(lead, big_5_lead_first, big_5_lead_last) &&
           (in_range(trail, big_5_low_trail_first, big_5_low_trail_last) ||
            in_range(trail, big_5_high_trail_first, big_5_high_trail_last));
}

// Entry numbers, counted from 1. Callers have checked that the pair is a code
// of the grid.
constexpr int row_94_entry_number(int lead, int trail) {
    return (lead - row_94_first) * row_94_columns + (trail - row_94_first) + 1;
}

constexpr int big_5_column(int trail) {
    // 0x40 is column 1; the 34 trail bytes 0x7F to 0xA0 have no column.
    return trail - 0x3F - (trail > big_5_low_trail_last ? 0x22 : 0);
}

constexpr int big_5_entry_number(int lead, int trail) {
    return (lead - big_5_lead_first) * big_5_columns + big_5_column(trail);
}

// The lookups index the table with these numbers unchecked: the last code of
// either grid must have its entry.
static_assert(big_5_entry_number(big_5_lead_last, big_5_high_trail_last) <= last_translation_entry);
static_assert(row_94_entry_number(row_94_last, row_94_last) <= last_translation_entry);
static_assert(big_5_column(big_5_high_trail_last) == big_5_columns);

// Lookups for a source in GB 2312 or JIS EUC, and for a Big5 source. A pair
// outside the source grid (the end-of-stream value included) gives the
// no-equivalent mark; nothing outside the table is read.
void find_gb_big_code(code_value lead, code_value trail, code_value* first, code_value* second);
void find_big_gb_code(code_value lead, code_value trail, code_value* first, code_value* second);
