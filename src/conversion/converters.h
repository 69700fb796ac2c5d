// The converter table and the ten converters, one per pair of codings.
#pragma once

#include "conversion/conversion_loop.h"
#include "host/text_stream.h"

using converter = void (*)(host::text_input& input, host::text_output& output);

struct converter_row {
    const char* first_word;   // the source coding on the command line
    const char* second_word;  // the target coding
    converter convert;
    conversion settings;
};

// Rows 1 to 10 at indexes 0 to 9, tried in this order.
extern const converter_row converter_table[];

// The converter of the first row whose words equal the two words exactly, or
// nullptr when no row matches.
converter find_converter(const char* first_word, const char* second_word);

// Row r runs with entry r of translation_file_names; the settings of row r
// are converter_table[r - 1].settings.
void run_converter_row(int row, host::text_input& input, host::text_output& output);

void gb_2312_to_big_5(host::text_input& input, host::text_output& output);
void gb_2312_to_ibm_555(host::text_input& input, host::text_output& output);
void gb_2312_to_jis_euc(host::text_input& input, host::text_output& output);
void big_5_to_gb_2312(host::text_input& input, host::text_output& output);
void big_5_to_ibm_555(host::text_input& input, host::text_output& output);
void big_5_to_jis_euc(host::text_input& input, host::text_output& output);
void jis_euc_to_gb_2312(host::text_input& input, host::text_output& output);
void jis_euc_to_big_5(host::text_input& input, host::text_output& output);
void ibm_555_to_big_5(host::text_input& input, host::text_output& output);
void ibm_555_to_gb_2312(host::text_input& input, host::text_output& output);
