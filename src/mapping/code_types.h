// Values shared by the code tables, the substitutes and the converters.
#pragma once

#include <cstdint>

// A byte read from a stream (0 to 255) or the end of the stream (-1), and a
// code value passed between converters and lookups. Only the low eight bits
// of a code value are ever written.
using code_value = std::int16_t;

constexpr code_value end_of_stream = -1;

// The four codings, always in this order: every per-coding table is indexed so.
enum Coding : int { jis_euc = 0, big_5 = 1, gb_2312 = 2, ibm_555 = 3 };

constexpr int coding_count = 4;

// A double-byte character: lead byte first, then trail byte, as written.
struct code_pair {
    code_value first;
    code_value second;
};

// The first result value 0x20 (a space) marks a source character that has no
// equivalent in the target coding.
constexpr code_value no_equivalent_mark = 0x20;
