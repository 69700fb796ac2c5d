#include "conversion/conversion_loop.h"

#include <cstdint>
#include <cstring>
#include <limits>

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

struct run_tables {
    byte_kind kind[256];
    // The bytes written for a lead byte and a trail byte. Indexed by both
    // whole bytes, so eight pairs can be looked up before they are checked;
    // the entries for bytes below the first lead byte are never filled and
    // never kept. The number of an entry is the pair's two bytes as the
    // processor reads them in one 16-bit load (see pair_number).
    std::uint16_t pair_words[256 * 256];
    unsigned char substitute[2];
    int first_lead;
    bool pairs_hold_line_feed;  // then pair bytes go out through put_byte
};

run_tables tables;

// The number of a pair's entry: its lead byte and trail byte as one 16-bit
// load from memory gives them, so the block loop needs no byte swap (on a
// little-endian processor the trail byte is high). The swap cost two of the
// thirteen instructions per pair (callgrind, 4 MB of GB 2312 text).
constexpr unsigned pair_number(unsigned lead_byte, unsigned trail) {
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        return trail << 8 | lead_byte;
    } else {
        return lead_byte << 8 | trail;
    }
}

// The two bytes written for a pair.
inline unsigned char* pair_entry(unsigned lead_byte, unsigned trail) {
    return reinterpret_cast<unsigned char*>(&tables.pair_words[pair_number(lead_byte, trail)]);
}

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
            unsigned char* bytes = pair_entry(lead_byte, trail);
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

// Each input byte gives at most two output bytes (a line feed, or a pair
// whose bytes hold line feeds); the wide copies below store up to 64 bytes
// ahead of what they keep, and a step may reach 64 bytes past the stretch.
constexpr std::size_t output_slack = 256;

// Writes a pair of the table; with line feeds in the pairs, each byte goes
// out as put_byte would write it.
template <bool expand_line_feeds>
inline unsigned char* store_pair(unsigned char* out, const unsigned char* bytes) {
    if constexpr (expand_line_feeds) {
        for (int i = 0; i < 2; ++i) {
            if (bytes[i] == line_feed) *out++ = carriage_return;
            *out++ = bytes[i];
        }
        return out;
    } else {
        std::memcpy(out, bytes, 2);
        return out + 2;
    }
}

// A pair written through the stream, for the paths outside the stretches.
void put_pair(host::text_output& output, const unsigned char* bytes) {
    host::put_byte(output, bytes[0]);
    host::put_byte(output, bytes[1]);
}

#if defined(__SSE2__)
// The bytes of a block that are not plain seven-bit text (0x80 or more, a
// line feed, a carriage return or 0x1A), as a bit mask.
inline unsigned special_bytes(__m128i block) {
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    // Equal bytes compare to 0xFF, so one sign mask covers all four tests.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(block, _mm_cmpeq_epi8(block, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof)));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// The pairs of a block, read from its first byte, that are not whole pairs
// within the buffer: a bit at the even position of each pair whose first byte
// is no lead byte or whose second byte is a carriage return or 0x1A.
inline unsigned broken_pairs(__m128i block, __m128i first_lead_vector) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    const unsigned leads = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, first_lead_vector), block)));
    const unsigned bad_trails = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof))));
    return ~(leads & ~(bad_trails >> 1)) & 0x5555u;
}
#endif

// The positions of a 64-byte block, read from a character boundary, that
// hold the second byte of a pair, given the positions of the bytes from the
// first lead byte up. In a run of such bytes the first, third, ... start
// pairs; the byte after each of them is its second byte, whatever its value.
inline std::uint64_t trail_positions(std::uint64_t high) {
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t follows_high = high << 1;
    // Runs that start on an odd position, added to their own bits, carry
    // into the position after the run; so do even ones, one position apart.
    const std::uint64_t odd_starts = high & ~even & ~follows_high;
    const std::uint64_t carried = odd_starts + high;
    return (even ^ (carried << 1)) & follows_high;
}

inline std::uint64_t mask_64(__m128i a, __m128i b, __m128i c, __m128i d) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
}

inline unsigned char* copy_64(unsigned char* out, const unsigned char* from) {
    for (int i = 0; i < 64; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
    return out;
}

// The bytes written for the pair whose lead byte is at p. The two input
// bytes, read as one 16-bit word, number the pair's entry in the table: one
// load for the index instead of two.
inline void store_table_pair(unsigned char* out, const unsigned char* p) {
    std::uint16_t word;
    std::memcpy(&word, p, 2);
    const std::uint16_t bytes = tables.pair_words[word];
    std::memcpy(out, &bytes, 2);
}

// Bytes a block run needs readable from its start: a block, the byte after
// it, and the 64-byte copies of the pieces behind the block's last line feed.
constexpr std::ptrdiff_t block_run_reach = 128;

// Converts whole 64-byte blocks from p, a character boundary, while at least
// block_run_reach bytes lie before end and a block starts before stop. Each
// block's pairs are converted in a copy of the block, each at its own offset;
// that copy goes to the output in pieces between its line feeds, each line
// feed written as CR LF.
// The blocks are taken at a fixed stride, so no block waits for the masks of
// the one before it: only whether the block begins with the second byte of a
// pair is carried on. A CR LF within a block stays as it is (the CR is dropped
// and the line feed written as CR LF). The run stops before a block that
// needs the general loop: one holding 0x1A, a carriage return that is not
// followed by a line feed in the block or that comes right after a lead byte,
// or ending in a lead byte whose second byte is a CR or 0x1A. Returns the bytes taken, up to a character boundary; out moves on
// by the bytes written. Writes at most two bytes per byte taken plus 130.
// high_offset holds the first lead byte less 0x80 in every byte.
inline std::size_t convert_block_run(const unsigned char* const begin, const unsigned char* stop,
                                     const unsigned char* end, unsigned char*& out,
                                     __m128i high_offset) {
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    const unsigned char* p = begin;
    unsigned char* o = out;
    std::uint64_t starts_with_trail = 0;  // bit 0: p[0] is the second byte of a pair
    // The block being converted. The last piece copy reads up to 64 bytes
    // past the block; those bytes are never kept, but they are set once.
    alignas(16) unsigned char staged[128] = {};
    while (p < stop && end - p >= block_run_reach) {
        __m128i block[4];
        for (int i = 0; i < 4; ++i) {
            block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        }
        // A byte from the first lead byte up keeps its top bit when that less
        // 0x80 is taken off, saturating at zero; one instruction where the
        // comparison took two (4 per block).
        auto is_high = [&](__m128i b) { return _mm_subs_epu8(b, high_offset); };
        const std::uint64_t high =
            mask_64(is_high(block[0]), is_high(block[1]), is_high(block[2]), is_high(block[3])) &
            ~starts_with_trail;
        const std::uint64_t line_feeds =
            mask_64(_mm_cmpeq_epi8(block[0], lf), _mm_cmpeq_epi8(block[1], lf),
                    _mm_cmpeq_epi8(block[2], lf), _mm_cmpeq_epi8(block[3], lf));
        const std::uint64_t returns =
            mask_64(_mm_cmpeq_epi8(block[0], cr), _mm_cmpeq_epi8(block[1], cr),
                    _mm_cmpeq_epi8(block[2], cr), _mm_cmpeq_epi8(block[3], cr));
        // Where a 0x1A stands does not matter, only whether the block holds one.
        const std::uint64_t ends = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block[0], eof), _mm_cmpeq_epi8(block[1], eof)),
                         _mm_or_si128(_mm_cmpeq_epi8(block[2], eof), _mm_cmpeq_epi8(block[3], eof)))));
        const std::uint64_t trails = trail_positions(high) | starts_with_trail;
        const std::uint64_t leads = high & ~trails;
        const std::uint64_t last_is_lead = leads >> 63;
        // A CR at the block's end counts as one without its line feed, so no
        // CR LF spans two blocks.
        const std::uint64_t followed_by_line_feed = line_feeds >> 1;
        const std::uint64_t next_stops = p[64] == carriage_return || p[64] == end_of_file_mark;
        if ((ends | (returns & (trails | ~followed_by_line_feed)) | (last_is_lead & next_stops)) != 0) {
            break;
        }
        // Line feeds that start no CR LF and are no second byte of a pair.
        std::uint64_t breaks = line_feeds & ~trails & ~(returns << 1);
        const std::uint64_t line_breaks = breaks;
        // The block with its pairs converted, at their own offsets. Written
        // into the output after its line feeds are placed, each pair would
        // need the count of line feeds before it: 11 instructions per pair
        // against 7 here, and 19.4 M against 17.5 M in all (callgrind, 4 MB
        // of GB 2312 text); the fastest of 60 runs on 64 MiB, 45 ms against
        // 43, although the piece copies below read bytes just stored in
        // pairs. Writing each piece's pairs at one offset right after its
        // copy counted fewer instructions still but ran slower (48 ms against
        // 45): a loop per piece, and so a mispredicted loop exit per piece.
        for (int i = 0; i < 4; ++i) {
            _mm_store_si128(reinterpret_cast<__m128i*>(staged + 16 * i), block[i]);
        }
        for (std::uint64_t pairs = leads; pairs != 0; pairs &= pairs - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(pairs));
            store_table_pair(staged + at, p + at);
        }
        // The pieces between line feeds, the bytes of the pairs included.
        unsigned char* piece_out = o;
        std::size_t piece_start = 0;
        for (;;) {
            copy_64(piece_out, staged + piece_start);
            if (breaks == 0) break;
            const std::size_t line_feed_at = static_cast<std::size_t>(__builtin_ctzll(breaks));
            piece_out += line_feed_at - piece_start;
            piece_out[0] = carriage_return;
            piece_out[1] = line_feed;
            piece_out += 2;
            piece_start = line_feed_at + 1;
            breaks &= breaks - 1;
        }
        // The pair begun at the end of the block before: its second byte has
        // just been copied over its converted form. A branch, not a store to a
        // scratch place chosen without one: fastest of 80 runs on 64 MiB 44 ms
        // against 46, although cachegrind's simple predictor counts 15 % more
        // mispredictions with it.
        if (starts_with_trail != 0) store_table_pair(o - 1, p - 1);
        o += 64 + __builtin_popcountll(line_breaks);
        p += 64;
        starts_with_trail = last_is_lead;
    }
    // A pair begun at the end of the last block took the next byte too; its
    // second byte is not written yet where the block held no line feed.
    if (starts_with_trail != 0) store_table_pair(o - 1, p - 1);
    p += starts_with_trail;
    o += starts_with_trail;
    out = o;
    return static_cast<std::size_t>(p - begin);
}

// A byte that can follow a lead byte inside the buffer without the stream's
// help: anything but the carriage return (dropped) and 0x1A (the end).
inline bool is_plain_trail(unsigned char byte) {
    return byte != carriage_return && byte != end_of_file_mark;
}

// Converts the pair of a lead byte already taken from the input, reading
// its second byte through the stream (which drops a carriage return and may
// refill the buffer). False when the input ends instead: the substitute has
// been written for the cut-off character.
bool convert_pair_through_stream(host::text_input& input, host::text_output& output,
                                 unsigned char lead_byte) {
    const code_value trail = host::get_byte(input);
    if (trail == end_of_stream) {
        put_pair(output, tables.substitute);
        return false;
    }
    put_pair(output, pair_entry(lead_byte, static_cast<unsigned>(trail)));
    return true;
}

// The walk over the input buffer. The output is written through a local
// pointer into room made beforehand, a stretch of input at a time, so the
// inner loops test no output bounds.
template <bool expand_line_feeds>
inline __attribute__((always_inline)) void convert_blocks(host::text_input& input,
                                                          host::text_output& output) {
    const int first_lead = tables.first_lead;
#if defined(__SSE2__)
    const __m128i first_lead_vector = _mm_set1_epi8(static_cast<char>(first_lead));
    // The block runs test lead bytes as bytes with the top bit set, after
    // moving the first lead byte down to 0x80.
    const bool block_runs = first_lead >= 0x80;
    const __m128i high_offset = _mm_set1_epi8(static_cast<char>(block_runs ? first_lead - 0x80 : 0));
#endif
    for (;;) {
        if (input.pos == input.end && !host::refill(input)) return;
        const unsigned char* p = input.pos;
        const unsigned char* end = input.end;
        while (p < end) {
            std::size_t room = static_cast<std::size_t>(output.limit - output.pos);
            if (room < 2 * output_slack) {
                host::flush(output);
                room = static_cast<std::size_t>(output.limit - output.pos);
            }
            // Streams set to tiny buffers for tests still make progress: a
            // stretch has at least one byte, which fits the room reserved by
            // the slow path below.
            std::size_t stretch = room > 2 * output_slack ? (room - output_slack) / 2 : 0;
            if (stretch > static_cast<std::size_t>(end - p)) stretch = static_cast<std::size_t>(end - p);
            if (stretch == 0) {
                // Too little room for the fast path: one byte through the stream.
                input.pos = const_cast<unsigned char*>(p);
                const code_value byte = host::get_byte(input);
                if (byte == end_of_stream) return;
                if (byte < first_lead) {
                    host::put_byte(output, static_cast<unsigned char>(byte));
                } else if (!convert_pair_through_stream(input, output, static_cast<unsigned char>(byte))) {
                    return;
                }
                p = input.pos;
                end = input.end;
                continue;
            }
            const unsigned char* stop = p + stretch;
            unsigned char* out = output.pos;
            while (p < stop) {
#if defined(__SSE2__)
                if (!expand_line_feeds && block_runs && end - p >= block_run_reach) {
                    const std::size_t taken = convert_block_run(p, stop, end, out, high_offset);
                    p += taken;
                    if (p >= stop) break;
                }
                if (end - p >= 16) {
                    // Copy 16 bytes on trust, keep those before the first special one.
                    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
                    const unsigned mask = special_bytes(block);
                    if (mask == 0) {
                        p += 16;
                        out += 16;
                        continue;
                    }
                    const int plain_count = __builtin_ctz(mask);
                    p += plain_count;
                    out += plain_count;
                } else
#endif
                {
                    while (p < end && tables.kind[*p] == plain) *out++ = *p++;
                    if (p == end) break;
                }
                const unsigned char byte = *p;
                switch (tables.kind[byte]) {
                case plain:
                    *out++ = byte;
                    ++p;
                    break;
                case line_end:
                    out[0] = carriage_return;
                    out[1] = line_feed;
                    out += 2;
                    ++p;
                    break;
                case dropped:
                    ++p;
                    break;
                case stream_end:
                    output.pos = out;
                    host::end_input(input);
                    return;
                case lead:
                    // Whole pairs inside the buffer, one after another. A pair
                    // that the buffer does not hold whole ends the stretch.
                    for (;;) {
#if defined(__SSE2__)
                        if (!expand_line_feeds && end - p >= 16) {
                            // Eight pairs at once: all eight are looked up and
                            // stored, and as many are kept as are whole pairs.
                            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                            for (int i = 0; i < 16; i += 2) {
                                store_table_pair(out + i, p + i);
                            }
                            const unsigned broken = broken_pairs(block, first_lead_vector);
                            if (broken == 0) {
                                p += 16;
                                out += 16;
                                if (p >= stop || *p < first_lead) break;
                                continue;
                            }
                            const int kept = __builtin_ctz(broken) & ~1;
                            p += kept;
                            out += kept;
                            // Either text goes on at p, or a lead byte whose trail
                            // is a carriage return or 0x1A waits for the stream.
                            if (*p >= first_lead) stop = p;
                            break;
                        }
#endif
                        if (end - p < 2 || !is_plain_trail(p[1])) {
                            stop = p;
                            break;
                        }
                        out = store_pair<expand_line_feeds>(out, pair_entry(p[0], p[1]));
                        p += 2;
                        if (p >= stop || *p < first_lead) break;
                    }
                    break;
                }
            }
            output.pos = out;
            if (p < end && *p >= first_lead && (end - p < 2 || !is_plain_trail(p[1]))) {
                // The trail byte lies behind the buffer's end or behind a
                // dropped carriage return: the stream finds it.
                input.pos = const_cast<unsigned char*>(p) + 1;
                if (!convert_pair_through_stream(input, output, *p)) return;
                p = input.pos;
                end = input.end;
            }
        }
        input.pos = const_cast<unsigned char*>(end);
    }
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

namespace {

// Converts up to `count` characters one at a time through the stream
// functions; false once the input has ended.
bool convert_characters(host::text_input& input, host::text_output& output,
                        const conversion& settings, long count) {
    for (; count > 0; --count) {
        const code_value byte = host::get_byte(input);
        if (byte == end_of_stream) return false;
        if (byte < settings.first_lead) {
            host::put_byte(output, static_cast<unsigned char>(byte));
            continue;
        }
        const code_value trail = host::get_byte(input);
        const code_pair out = output_pair(settings, byte, trail);
        host::put_byte(output, static_cast<unsigned char>(out.first));
        host::put_byte(output, static_cast<unsigned char>(out.second));
        if (trail == end_of_stream) return false;
    }
    return true;
}

// Building the pair table costs about as much as converting some thousands
// of characters one at a time, so a short text never pays for it.
constexpr long default_characters_before_table = 8192;
long characters_before_table = default_characters_before_table;

// The block runs count the line feeds before each pair, which takes one or
// two instructions where the processor has them (POPCNT, BMI2) and a dozen
// where it has not: the loop is built for each, and the processor chooses.
// Where AVX2 is there too, the same code in three-operand (VEX) form drops
// the register copies that two-operand SSE2 needs to keep its inputs, some
// twenty per block: 16.4 M instructions against 17.5 M (callgrind, 4 MB of
// GB 2312 text); the wall time stays within the noise.
__attribute__((target("avx2,popcnt,bmi,bmi2"))) void convert_text_blocks_avx2(
    host::text_input& input, host::text_output& output) {
    convert_blocks<false>(input, output);
}

__attribute__((target("popcnt,bmi,bmi2"))) void convert_text_blocks_bmi2(
    host::text_input& input, host::text_output& output) {
    convert_blocks<false>(input, output);
}

__attribute__((target("popcnt"))) void convert_text_blocks_popcnt(host::text_input& input,
                                                                 host::text_output& output) {
    convert_blocks<false>(input, output);
}

void convert_text_blocks(host::text_input& input, host::text_output& output) {
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) {
        convert_text_blocks_avx2(input, output);
    } else if (__builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi2")) {
        convert_text_blocks_bmi2(input, output);
    } else if (__builtin_cpu_supports("popcnt")) {
        convert_text_blocks_popcnt(input, output);
    } else {
        convert_blocks<false>(input, output);
    }
}

}  // namespace

void set_characters_before_table(long count) {
    characters_before_table = count < 0 ? default_characters_before_table : count;
}

void convert_stream(host::text_input& input, host::text_output& output, const conversion& settings) {
    if (!convert_characters(input, output, settings, characters_before_table)) return;
    prepare_tables(settings);
    if (tables.pairs_hold_line_feed) {
        convert_blocks<true>(input, output);
    } else {
        convert_text_blocks(input, output);
    }
}

void convert_byte_by_byte(host::text_input& input, host::text_output& output,
                          const conversion& settings) {
    convert_characters(input, output, settings, std::numeric_limits<long>::max());
}
