// The bytes of JIS EUC text beyond JIS X 0208: 0x8E and one byte, a
// half-width katakana of JIS X 0201, and 0x8F and two bytes, a character of
// JIS X 0212. A katakana is converted through the JIS X 0208 code of its
// full-width form; JIS X 0212 has no equivalent in any translation table.
#pragma once

#include "mapping/code_types.h"
#include "mapping/half_width_katakana_table.h"

namespace halvetor {

constexpr code_value single_shift_2 = 0x8E;  // a half-width katakana follows
constexpr code_value single_shift_3 = 0x8F;  // a character of JIS X 0212 follows

// The half-width katakana are the bytes 0xA1 to 0xDF after 0x8E; the last
// two are the voiced and the semi-voiced mark, which join the katakana
// before them where JIS X 0208 has the joined form.
constexpr code_value half_width_first = 0xA1;
constexpr code_value half_width_last = 0xDF;
constexpr code_value half_width_voiced_mark = 0xDE;
constexpr code_value half_width_semi_voiced_mark = 0xDF;

// Both bytes of a JIS X 0212 character lie from 0xA1 to 0xFE.
constexpr code_value jis_x_0212_byte_first = 0xA1;
constexpr code_value jis_x_0212_byte_last = 0xFE;

constexpr bool is_single_shift(code_value byte) {
    return byte == single_shift_2 || byte == single_shift_3;
}

constexpr bool is_half_width_katakana(code_value byte) {
    return byte >= half_width_first && byte <= half_width_last;
}

constexpr bool is_jis_x_0212_byte(code_value byte) {
    return byte >= jis_x_0212_byte_first && byte <= jis_x_0212_byte_last;
}

constexpr code_pair as_code_pair(std::uint16_t code) {
    return {static_cast<code_value>(code >> 8), static_cast<code_value>(code & 0xFF)};
}

// The JIS X 0208 code of the full-width form of a half-width katakana.
constexpr code_pair full_width_katakana(code_value katakana) {
    return as_code_pair(katakana_data::half_width_rows[katakana - half_width_first].full_width);
}

// Whether any mark joins the katakana, so that the byte after it matters.
constexpr bool takes_marks(code_value katakana) {
    const katakana_data::half_width_row& row =
        katakana_data::half_width_rows[katakana - half_width_first];
    return row.voiced != 0 || row.semi_voiced != 0;
}

// The JIS X 0208 code of a katakana joined with the mark after it, which
// may be any byte; {0, 0} where they do not join.
constexpr code_pair joined_katakana(code_value katakana, code_value mark) {
    const katakana_data::half_width_row& row =
        katakana_data::half_width_rows[katakana - half_width_first];
    if (mark == half_width_voiced_mark) return as_code_pair(row.voiced);
    if (mark == half_width_semi_voiced_mark) return as_code_pair(row.semi_voiced);
    return {0, 0};
}

}  // namespace halvetor
