// The bytes of DOS text and the rule every reader of text keeps, the
// program's streams, the conversion's spans and the loaders of the tables
// and word files alike: a carriage return (0x0D) is dropped and a byte 0x1A
// ends the text. Writing sends every line feed (0x0A) as a carriage return
// and a line feed.
#pragma once

#include <cstddef>

#include "host/stream_byte.h"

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

// Text held whole in memory, read a byte at a time by the rule: next()
// gives each byte kept, then end_of_stream for good.
class text_in_memory {
public:
    text_in_memory(const unsigned char* bytes, std::size_t size) : at(bytes), end(bytes + size) {}

    stream_byte next() {
        while (at < end) {
            const unsigned char byte = *at++;
            switch (read_as(byte)) {
            case text_byte::kept:
                return byte;
            case text_byte::dropped:
                continue;
            case text_byte::ends_text:
                at = end;
                break;
            }
        }
        return end_of_stream;
    }

private:
    const unsigned char* at;
    const unsigned char* end;
};

}  // namespace host
