// What the conversion reads and writes: a span of input bytes in memory and
// an output buffer, read and written by the rule of DOS text
// (host/text_bytes.h).
//
// The conversion never reads a file or waits: it is given the input a span
// at a time (the program's read buffer, a library caller's piece). A span
// that is not the last may end in the middle of a character; a read there
// gives the end and marks the span suspended, and the character is taken
// back (whole_character, conversion_loop.h) and held for the next span
// (conversion_run.cpp). The output asks its
// owner for room when its buffer is full: the program writes the buffer
// out, the library counts the bytes or has made room for all of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/text_bytes.h"
#include "mapping/code_types.h"

namespace halvetor {

namespace text {

using host::carriage_return;
using host::end_of_file_mark;
using host::line_feed;

struct input {
    const unsigned char* pos = nullptr;  // next unread byte
    const unsigned char* end = nullptr;
    bool last = false;        // no input follows the span
    bool suspended = false;   // a read met the end of a span that is not the last
    // Where a 0x1A ended the input, or nullptr.
    const unsigned char* mark = nullptr;
};

struct output;
using room_maker = void (*)(output& stream);

struct output {
    unsigned char* pos = nullptr;    // next free byte of the buffer
    unsigned char* limit = nullptr;  // end of the usable buffer
    // Empties the buffer for more (the program writes it out); nullptr for
    // a buffer that holds all there is to write.
    room_maker make_room = nullptr;
    void* owner = nullptr;
    // The characters for which the substitute was written.
    std::uint64_t substitutes = 0;
    // A write went past the end of a buffer that cannot be emptied: it and
    // every later byte went to the spill instead, so nothing outside the
    // buffer was touched. A fault of the room made beforehand.
    bool overflowed = false;
    unsigned char spill[64];
};

// Gives the buffer to its owner for more room, where it has one.
inline void make_room(output& stream) {
    if (stream.make_room != nullptr) stream.make_room(stream);
}

// Room for at least `count` more bytes (count <= 64).
inline void reserve(output& stream, std::size_t count) {
    if (static_cast<std::size_t>(stream.limit - stream.pos) >= count) return;
    make_room(stream);
    if (static_cast<std::size_t>(stream.limit - stream.pos) >= count) return;
    stream.overflowed = true;
    stream.pos = stream.spill;
    stream.limit = stream.spill + sizeof stream.spill;
}

// One byte as it is, with no line-end translation.
inline void put_raw(output& stream, unsigned char byte) {
    reserve(stream, 1);
    *stream.pos++ = byte;
}

// One byte of text: a line feed goes out as a carriage return and a line feed.
inline void put_byte(output& stream, unsigned char byte) {
    if (byte == line_feed) put_raw(stream, carriage_return);
    put_raw(stream, byte);
}

// Marks the input ended by the 0x1A at `at`: every later read gives the end.
inline void end_at_mark(input& stream, const unsigned char* at) {
    stream.mark = at;
    stream.last = true;
    stream.pos = stream.end;
}

// Gives the end of the span: the end of the input, or of what there is now.
inline code_value end_of_span(input& stream) {
    if (!stream.last) stream.suspended = true;
    return end_of_stream;
}

// The next byte, 0 to 255, or end_of_stream.
inline code_value get_byte(input& stream) {
    return host::next_text_byte(
        stream.pos, stream.end,
        [&] {
            end_of_span(stream);
            return false;
        },
        [&](const unsigned char* mark) { end_at_mark(stream, mark); });
}

// The byte that get_byte would give next, left to it: carriage returns
// before it are taken and dropped, and a 0x1A is left for get_byte to end
// the input at. Gives end_of_stream there and at the end.
inline code_value peek_byte(input& stream) {
    for (;;) {
        if (stream.pos == stream.end) return end_of_span(stream);
        const unsigned char byte = *stream.pos;
        switch (host::read_as(byte)) {
        case host::text_byte::kept:
            return byte;
        case host::text_byte::dropped:
            ++stream.pos;
            continue;
        case host::text_byte::ends_text:
            return end_of_stream;
        }
    }
}

}  // namespace text

}  // namespace halvetor
