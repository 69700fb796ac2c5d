// The facts of the four codings in one place: each grid's lead and trail
// bytes and its entry numbers, the byte from which a coding's text starts a
// double-byte character, and the files the program keeps in its directory.
// A fifth coding is one more block here, its value in Coding
// (mapping/code_types.h), its substitutes and its rows in the converter
// table.
#pragma once

#include <string_view>

#include "mapping/code_types.h"

namespace halvetor {

constexpr bool in_range(int value, int low, int high) {
    return static_cast<unsigned>(value - low) <= static_cast<unsigned>(high - low);
}

// GB 2312 and JIS EUC: 94 lead bytes by 94 trail bytes, each 0xA1 to 0xFE.
constexpr int row_94_first = 0xA1;
constexpr int row_94_last = 0xFE;
constexpr int row_94_columns = 94;

// Big5: lead 0xA1 to 0xFE; 157 columns, trail 0x40 to 0x7E (columns 1 to
// 63) and 0xA1 to 0xFE (columns 64 to 157).
constexpr int big_5_lead_first = 0xA1;
constexpr int big_5_lead_last = 0xFE;
constexpr int big_5_low_trail_first = 0x40;
constexpr int big_5_low_trail_last = 0x7E;
constexpr int big_5_high_trail_first = 0xA1;
constexpr int big_5_high_trail_last = 0xFE;
constexpr int big_5_columns = 157;

// IBM 555: lead from 0x89, one row each; trail 0x40 to 0x7E (columns 1 to
// 63) and 0x80 to 0xFC (columns 64 to 188); 0x7F has no column.
constexpr int ibm_555_lead_first = 0x89;
constexpr int ibm_555_lead_last_mapped = 0xD7;
constexpr int ibm_555_low_trail_first = 0x40;
constexpr int ibm_555_low_trail_last = 0x7E;
constexpr int ibm_555_high_trail_first = 0x80;
constexpr int ibm_555_high_trail_last = 0xFC;
constexpr int ibm_555_columns = 188;

constexpr bool is_row_94_code(int lead, int trail) {
    return in_range(lead, row_94_first, row_94_last) && in_range(trail, row_94_first, row_94_last);
}

constexpr bool is_big_5_code(int lead, int trail) {
    return in_range(lead, big_5_lead_first, big_5_lead_last) &&
           (in_range(trail, big_5_low_trail_first, big_5_low_trail_last) ||
            in_range(trail, big_5_high_trail_first, big_5_high_trail_last));
}

// Entry numbers, counted from 1. Callers have checked that the pair is a code
// of the grid (IBM 555: or take the number of a pair outside it as it comes).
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

// 89 40 is 1: 0x40 is column 1, 0x7E column 63, 0x80 column 64, 0xFC
// column 188.
constexpr int ibm_555_entry_number(int lead, int trail) {
    return (lead - ibm_555_lead_first) * ibm_555_columns + trail - 0x3F -
           (trail > ibm_555_low_trail_last ? 1 : 0);
}

static_assert(big_5_column(big_5_high_trail_last) == big_5_columns);
static_assert(ibm_555_entry_number(ibm_555_lead_first, ibm_555_high_trail_last) == ibm_555_columns);

// The byte from which each coding's text starts a double-byte character, in
// Coding order: GB 2312, Big5 and JIS EUC from 0xA0 up, IBM 555 from its
// grid's first row up. A byte below it is a character of its own.
constexpr int first_lead_byte[coding_count] = {0xA0, 0xA0, 0xA0, ibm_555_lead_first};

// Whether each coding's text, as a source, has single shifts: in JIS EUC
// text 0x8E begins a half-width katakana and 0x8F a character of JIS X 0212
// (see half_width_katakana.h); in the others both are characters of their
// own.
constexpr bool has_single_shifts[coding_count] = {true, false, false, false};

// The files the program keeps in its own directory and finds there by name:
// the translation files, one for each direction between the three codings
// that have a table (gb_big_file: GB 2312 to Big5, and so on), and beside
// each the word file of the same direction. A run reads them and must never
// write one, so the output is checked against every name of this list.
enum program_file : int {
    gb_big_file,
    gb_jis_file,
    big_gb_file,
    big_jis_file,
    jis_gb_file,
    jis_big_file,
    gb_big_words,
    gb_jis_words,
    big_gb_words,
    big_jis_words,
    jis_gb_words,
    jis_big_words,
    program_file_count
};

constexpr const char* program_file_names[program_file_count] = {
    "halvetgb.cod", "halvetgj.cod", "halvetbg.cod", "halvetbj.cod", "halvetjg.cod", "halvetjb.cod",
    "halvetgb.wrd", "halvetgj.wrd", "halvetbg.wrd", "halvetbj.wrd", "halvetjg.wrd", "halvetjb.wrd",
};

// Whether the file of that number is a word file rather than a translation file.
constexpr bool is_word_file(program_file number) { return number >= gb_big_words; }

// Every file has its name, and each is looked at once, so no name stands
// twice.
consteval bool program_file_names_are_sound() {
    for (int i = 0; i < program_file_count; ++i) {
        if (program_file_names[i] == nullptr) return false;
        for (int j = i + 1; j < program_file_count; ++j) {
            if (std::string_view(program_file_names[i]) == program_file_names[j]) return false;
        }
    }
    return true;
}
static_assert(program_file_names_are_sound());

}  // namespace halvetor
