#include "conversion/conversion_loop.h"

#include "substitutes/missing_chars.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using host::carriage_return;
using host::end_of_file_mark;
using host::line_feed;

// What a byte of the input buffer asks of the loop.
enum byte_kind : unsigned char { plain, lead, line_end, dropped, stream_end };

// The lowest lead byte of any source coding (IBM 555 text) fixes the size
// of the pair table.
constexpr int lowest_lead = 0x89;
constexpr int lead_values = 0x100 - lowest_lead;

struct run_tables {
    byte_kind kind[256];
    // The bytes written for lead byte (index + first lead) and trail byte.
    unsigned char pair[lead_values][256][2];
    unsigned char substitute[2];
    int first_lead;
    bool pairs_hold_line_feed;  // then pair bytes go out through put_byte
};

run_tables tables;

void prepare_tables(const conversion& settings) {
    tables.first_lead = settings.first_lead;
    for (int byte = 0; byte < 256; ++byte) {
        byte_kind kind = byte >= settings.first_lead ? lead : plain;
        if (byte == line_feed) kind = line_end;
        if (byte == carriage_return) kind = dropped;
        if (byte == end_of_file_mark) kind = stream_end;
        tables.kind[byte] = kind;
    }
    tables.pairs_hold_line_feed = false;
    for (int lead_byte = settings.first_lead; lead_byte <= 0xFF; ++lead_byte) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const code_pair out = output_pair(settings, static_cast<code_value>(lead_byte),
                                              static_cast<code_value>(trail));
            unsigned char* bytes = tables.pair[lead_byte - settings.first_lead][trail];
            bytes[0] = static_cast<unsigned char>(out.first);
            bytes[1] = static_cast<unsigned char>(out.second);
            if (bytes[0] == line_feed || bytes[1] == line_feed) tables.pairs_hold_line_feed = true;
        }
    }
    tables.substitute[0] = default_missing_char_codes[settings.target][0];
    tables.substitute[1] = default_missing_char_codes[settings.target][1];
    if (tables.substitute[0] == line_feed || tables.substitute[1] == line_feed) {
        tables.pairs_hold_line_feed = true;
    }
}

inline void put_pair(host::text_output& output, const unsigned char* bytes) {
    if (tables.pairs_hold_line_feed) {
        host::put_byte(output, bytes[0]);
        host::put_byte(output, bytes[1]);
        return;
    }
    host::reserve(output, 2);
    output.pos[0] = bytes[0];
    output.pos[1] = bytes[1];
    output.pos += 2;
}

// The first byte at or after p that is not plain seven-bit text (a byte of
// 0x80 or more, a line feed, a carriage return or 0x1A), or end.
inline const unsigned char* skip_plain_text(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Equal bytes compare to 0xFF, so one sign mask covers all four tests.
        const __m128i special =
            _mm_or_si128(_mm_or_si128(block, _mm_cmpeq_epi8(block, lf)),
                         _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof)));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p < 0x80 && tables.kind[*p] == plain) ++p;
    return p;
}

// A byte that can follow a lead byte inside the buffer without the stream's
// help: anything but the carriage return (dropped) and 0x1A (the end).
inline bool is_plain_trail(unsigned char byte) {
    return byte != carriage_return && byte != end_of_file_mark;
}

}  // namespace

code_pair output_pair(const conversion& settings, code_value lead, code_value trail) {
    // A lead byte cut off by the end of the input has no code to look up: it
    // becomes the substitute.
    code_pair result{no_equivalent_mark, no_equivalent_mark};
    if (trail != end_of_stream) result = settings.route(lead, trail);
    if (result.first == no_equivalent_mark) {
        return {default_missing_char_codes[settings.target][0],
                default_missing_char_codes[settings.target][1]};
    }
    return result;
}

void convert_stream(host::text_input& input, host::text_output& output, const conversion& settings) {
    prepare_tables(settings);
    const int first_lead = tables.first_lead;
    for (;;) {
        if (input.pos == input.end && !host::refill(input)) return;
        const unsigned char* p = input.pos;
        const unsigned char* end = input.end;
        while (p < end) {
            const unsigned char* run_end = skip_plain_text(p, end);
            if (run_end != p) {
                host::put_run(output, p, static_cast<std::size_t>(run_end - p));
                p = run_end;
                if (p == end) break;
            }
            const unsigned char byte = *p;
            switch (tables.kind[byte]) {
            case plain:
                host::put_raw(output, byte);
                ++p;
                break;
            case line_end:
                host::reserve(output, 2);
                output.pos[0] = carriage_return;
                output.pos[1] = line_feed;
                output.pos += 2;
                ++p;
                break;
            case dropped:
                ++p;
                break;
            case stream_end:
                host::end_input(input);
                return;
            case lead:
                // Whole pairs inside the buffer, one after another.
                while (end - p >= 2 && tables.kind[p[0]] == lead && is_plain_trail(p[1])) {
                    put_pair(output, tables.pair[p[0] - first_lead][p[1]]);
                    p += 2;
                }
                if (p == end || tables.kind[*p] != lead) break;
                // The trail byte lies behind the buffer's end or behind a
                // dropped carriage return: the stream finds it.
                {
                    const unsigned char lead_byte = *p;
                    input.pos = const_cast<unsigned char*>(p) + 1;
                    const code_value trail = host::get_byte(input);  // may refill the buffer
                    if (trail == end_of_stream) {
                        put_pair(output, tables.substitute);
                        return;
                    }
                    put_pair(output, tables.pair[lead_byte - first_lead][trail]);
                }
                p = input.pos;
                end = input.end;
                break;
            }
        }
        input.pos = const_cast<unsigned char*>(end);
    }
}

void convert_byte_by_byte(host::text_input& input, host::text_output& output,
                          const conversion& settings) {
    for (;;) {
        const code_value byte = host::get_byte(input);
        if (byte == end_of_stream) return;
        if (byte < settings.first_lead) {
            host::put_byte(output, static_cast<unsigned char>(byte));
            continue;
        }
        const code_value trail = host::get_byte(input);
        const code_pair out = output_pair(settings, byte, trail);
        host::put_byte(output, static_cast<unsigned char>(out.first));
        host::put_byte(output, static_cast<unsigned char>(out.second));
        if (trail == end_of_stream) return;
    }
}
