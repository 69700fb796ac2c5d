// The bytes of DOS text and the rule every reader of text keeps, the
// program's streams, the conversion's spans and the loaders of the tables
// and word files alike: a carriage return (0x0D) is dropped and a byte 0x1A
// ends the text. Writing sends every line feed (0x0A) as a carriage return
// and a line feed.
#pragma once

#include <cstddef>

#include "host/stream_byte.h"

namespace halvetor {

namespace host {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char end_of_file_mark = 0x1A;

// What reading text makes of a byte.
enum class text_byte { kept, dropped, ends_text };

constexpr text_byte read_as(unsigned char byte) {
    if (byte == carriage_return) return text_byte::dropped;
    if (byte == end_of_file_mark) return text_byte::ends_text;
    return text_byte::kept;
}

// The next byte kept of the text from pos (up to end), by the rule, or
// end_of_stream: the one loop of every reader of text. Where the bytes at
// hand run out, more() gives more (moving pos and end) or false, and a 0x1A
// at p is handed to ended(p), which ends the text for the reader.
template <typename byte_pointer, typename more_bytes, typename end_of_text>
inline stream_byte next_text_byte(byte_pointer& pos, byte_pointer& end, more_bytes more,
                                  end_of_text ended) {
    for (;;) {
        if (pos == end && !more()) return end_of_stream;
        const unsigned char byte = *pos++;
        switch (read_as(byte)) {
        case text_byte::kept:
            return byte;
        case text_byte::dropped:
            continue;
        case text_byte::ends_text:
            ended(pos - 1);
            return end_of_stream;
        }
    }
}

// Text held whole in memory, read a byte at a time by the rule: next()
// gives each byte kept, then end_of_stream for good.
class text_in_memory {
public:
    text_in_memory(const unsigned char* bytes, std::size_t size) : at(bytes), end(bytes + size) {}

    stream_byte next() {
        return next_text_byte(at, end, [] { return false; }, [&](const unsigned char*) { at = end; });
    }

private:
    const unsigned char* at;
    const unsigned char* end;
};

}  // namespace host

}  // namespace halvetor
