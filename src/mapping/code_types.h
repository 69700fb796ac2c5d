// Values shared by the code tables, the substitutes and the converters.
#pragma once

#include "host/stream_byte.h"

namespace halvetor {

// A code value passed between converters and lookups: a byte as a stream
// hands it out, so that the end of the stream (end_of_stream, -1) passes too
// and a short translation file leaves -1 in the table. Only the low eight
// bits of a code value are ever written.
using code_value = host::stream_byte;

using host::end_of_stream;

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

}  // namespace halvetor
