// The translation table, the loader and the two table lookups.
#pragma once

#include "host/files.h"
#include "mapping/codings.h"

// Entries 0 to 15,999; entry n holds record n of the loaded translation file.
constexpr int translation_table_entries = 16000;
constexpr int last_translation_entry = translation_table_entries - 1;

extern code_value translation_table[translation_table_entries][2];

// Loads TRANSLATIONSFILESDIR + name (a file name without directory) into
// translation_table; ends the process with a message when the file cannot be
// had.
void read_translation_table(const char* name);

// Whether the file is the translation file `name` in the program's
// directory, as it stands there now.
bool is_translation_file(const char* name, const host::file_identity& file);

// Whether the file is the one read_translation_table loaded last.
bool is_loaded_translation_file(const host::file_identity& file);

// The lookups index the table with these numbers unchecked: the last code of
// either grid must have its entry.
static_assert(big_5_entry_number(big_5_lead_last, big_5_high_trail_last) <= last_translation_entry);
static_assert(row_94_entry_number(row_94_last, row_94_last) <= last_translation_entry);

// Lookups for a source in GB 2312 or JIS EUC, and for a Big5 source. A pair
// outside the source grid (the end-of-stream value included) gives the
// no-equivalent mark; nothing outside the table is read.
void find_gb_big_code(code_value lead, code_value trail, code_value* first, code_value* second);
void find_big_gb_code(code_value lead, code_value trail, code_value* first, code_value* second);
