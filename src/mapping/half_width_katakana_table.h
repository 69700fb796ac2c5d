// Made by python3 tools/make_katakana_table.py; do not edit.
// From the euc_jp codec and the NFKC forms of Python's unicodedata.
//
// Row n is the half-width katakana 0x8E, 0xA1 + n of JIS EUC text: the
// JIS X 0208 code (EUC bytes) of its full-width form, then of its form with
// a voiced mark (0x8E 0xDE) after it and with a semi-voiced mark (0x8E
// 0xDF), 0 where JIS X 0208 has no such joined form.
#pragma once

#include <cstdint>

namespace halvetor {

namespace katakana_data {

struct half_width_row {
    std::uint16_t full_width;
    std::uint16_t voiced;
    std::uint16_t semi_voiced;
};

inline constexpr half_width_row half_width_rows[63] = {
    {0xA1A3, 0x0000, 0x0000},  // A1 ideographic full stop
    {0xA1D6, 0x0000, 0x0000},  // A2 left corner bracket
    {0xA1D7, 0x0000, 0x0000},  // A3 right corner bracket
    {0xA1A2, 0x0000, 0x0000},  // A4 ideographic comma
    {0xA1A6, 0x0000, 0x0000},  // A5 katakana middle dot
    {0xA5F2, 0x0000, 0x0000},  // A6 katakana letter wo
    {0xA5A1, 0x0000, 0x0000},  // A7 katakana letter small a
    {0xA5A3, 0x0000, 0x0000},  // A8 katakana letter small i
    {0xA5A5, 0x0000, 0x0000},  // A9 katakana letter small u
    {0xA5A7, 0x0000, 0x0000},  // AA katakana letter small e
    {0xA5A9, 0x0000, 0x0000},  // AB katakana letter small o
    {0xA5E3, 0x0000, 0x0000},  // AC katakana letter small ya
    {0xA5E5, 0x0000, 0x0000},  // AD katakana letter small yu
    {0xA5E7, 0x0000, 0x0000},  // AE katakana letter small yo
    {0xA5C3, 0x0000, 0x0000},  // AF katakana letter small tu
    {0xA1BC, 0x0000, 0x0000},  // B0 katakana-hiragana prolonged sound mark
    {0xA5A2, 0x0000, 0x0000},  // B1 katakana letter a
    {0xA5A4, 0x0000, 0x0000},  // B2 katakana letter i
    {0xA5A6, 0xA5F4, 0x0000},  // B3 katakana letter u, voiced ヴ
    {0xA5A8, 0x0000, 0x0000},  // B4 katakana letter e
    {0xA5AA, 0x0000, 0x0000},  // B5 katakana letter o
    {0xA5AB, 0xA5AC, 0x0000},  // B6 katakana letter ka, voiced ガ
    {0xA5AD, 0xA5AE, 0x0000},  // B7 katakana letter ki, voiced ギ
    {0xA5AF, 0xA5B0, 0x0000},  // B8 katakana letter ku, voiced グ
    {0xA5B1, 0xA5B2, 0x0000},  // B9 katakana letter ke, voiced ゲ
    {0xA5B3, 0xA5B4, 0x0000},  // BA katakana letter ko, voiced ゴ
    {0xA5B5, 0xA5B6, 0x0000},  // BB katakana letter sa, voiced ザ
    {0xA5B7, 0xA5B8, 0x0000},  // BC katakana letter si, voiced ジ
    {0xA5B9, 0xA5BA, 0x0000},  // BD katakana letter su, voiced ズ
    {0xA5BB, 0xA5BC, 0x0000},  // BE katakana letter se, voiced ゼ
    {0xA5BD, 0xA5BE, 0x0000},  // BF katakana letter so, voiced ゾ
    {0xA5BF, 0xA5C0, 0x0000},  // C0 katakana letter ta, voiced ダ
    {0xA5C1, 0xA5C2, 0x0000},  // C1 katakana letter ti, voiced ヂ
    {0xA5C4, 0xA5C5, 0x0000},  // C2 katakana letter tu, voiced ヅ
    {0xA5C6, 0xA5C7, 0x0000},  // C3 katakana letter te, voiced デ
    {0xA5C8, 0xA5C9, 0x0000},  // C4 katakana letter to, voiced ド
    {0xA5CA, 0x0000, 0x0000},  // C5 katakana letter na
    {0xA5CB, 0x0000, 0x0000},  // C6 katakana letter ni
    {0xA5CC, 0x0000, 0x0000},  // C7 katakana letter nu
    {0xA5CD, 0x0000, 0x0000},  // C8 katakana letter ne
    {0xA5CE, 0x0000, 0x0000},  // C9 katakana letter no
    {0xA5CF, 0xA5D0, 0xA5D1},  // CA katakana letter ha, voiced バ, semi-voiced パ
    {0xA5D2, 0xA5D3, 0xA5D4},  // CB katakana letter hi, voiced ビ, semi-voiced ピ
    {0xA5D5, 0xA5D6, 0xA5D7},  // CC katakana letter hu, voiced ブ, semi-voiced プ
    {0xA5D8, 0xA5D9, 0xA5DA},  // CD katakana letter he, voiced ベ, semi-voiced ペ
    {0xA5DB, 0xA5DC, 0xA5DD},  // CE katakana letter ho, voiced ボ, semi-voiced ポ
    {0xA5DE, 0x0000, 0x0000},  // CF katakana letter ma
    {0xA5DF, 0x0000, 0x0000},  // D0 katakana letter mi
    {0xA5E0, 0x0000, 0x0000},  // D1 katakana letter mu
    {0xA5E1, 0x0000, 0x0000},  // D2 katakana letter me
    {0xA5E2, 0x0000, 0x0000},  // D3 katakana letter mo
    {0xA5E4, 0x0000, 0x0000},  // D4 katakana letter ya
    {0xA5E6, 0x0000, 0x0000},  // D5 katakana letter yu
    {0xA5E8, 0x0000, 0x0000},  // D6 katakana letter yo
    {0xA5E9, 0x0000, 0x0000},  // D7 katakana letter ra
    {0xA5EA, 0x0000, 0x0000},  // D8 katakana letter ri
    {0xA5EB, 0x0000, 0x0000},  // D9 katakana letter ru
    {0xA5EC, 0x0000, 0x0000},  // DA katakana letter re
    {0xA5ED, 0x0000, 0x0000},  // DB katakana letter ro
    {0xA5EF, 0x0000, 0x0000},  // DC katakana letter wa
    {0xA5F3, 0x0000, 0x0000},  // DD katakana letter n
    {0xA1AB, 0x0000, 0x0000},  // DE katakana voiced sound mark
    {0xA1AC, 0x0000, 0x0000},  // DF katakana semi-voiced sound mark
};

}  // namespace katakana_data

}  // namespace halvetor
