// Text streams on file descriptors, behaving as DOS text streams did, by the
// rule of host/text_bytes.h: reading drops every carriage return and ends
// the stream at a byte 0x1A; writing sends every line feed as a carriage
// return and a line feed.
//
// The program reads its translation and word files, and writes its
// messages, through them; the conversion itself reads and writes the
// streams' buffers as spans (conversion/text_span.h). The byte functions are
// inline, for the loaders' loops; the buffers are static and large, so a
// system call is made only once a buffer is empty or full.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/stream_byte.h"
#include "host/text_bytes.h"

namespace halvetor {

namespace host {

// The size of each input and output stream buffer. Large enough that a
// system call moves many pages at once, small enough to keep the whole
// program within a few MiB. On 64 MiB converted file to file, 256 KiB took 3
// to 5 ms less system time than 128 KiB (fastest of 40 runs 65 ms against
// 69); 512 KiB gained nothing more. The output has a spare buffer of the
// same size, filled while the other is written behind. Tests size their
// inputs from it; the build reads it from this line for the Python tests.
constexpr std::size_t stream_buffer_capacity = 256 * 1024;

// A stream's buffer: static storage handed to the stream when it is opened.
// It may come with a spare of the same size: an output stream fills it while
// the first is written behind, an input stream has the next bytes read into
// it while it hands out the first (see background_io.h).
struct byte_buffer {
    unsigned char* data;
    std::size_t capacity;
    unsigned char* spare = nullptr;
};

byte_buffer buffer_for_input();
byte_buffer buffer_for_output();
byte_buffer buffer_for_tables();
byte_buffer buffer_for_messages();

// Streams opened after this call move at most `size` bytes per system call
// (at least one; at most the buffer's capacity). For tests, so that every
// byte can be made to fall on a buffer boundary.
void set_stream_buffer_size(std::size_t size);

struct text_output;

struct text_input {
    unsigned char* pos = nullptr;  // next unread byte of the buffer
    unsigned char* end = nullptr;  // end of the bytes read into the buffer
    unsigned char* buffer = nullptr;
    unsigned char* spare = nullptr;  // the other buffer, or none: every read is made in place
    bool reading_ahead = false;      // a read into the spare is on its way
    std::size_t fill_size = 0;
    int fd = -1;
    bool at_end = false;  // the end of the file or a 0x1A was met
    bool file_ended = false;  // the end of the file was met (not a 0x1A)
    // Where the buffer's first byte stands in the file: counted once a
    // buffer, so that the place of a 0x1A can be told after the run.
    std::uint64_t buffer_offset = 0;
    // A read that fails ends the process with this message (its %s is the subject).
    const char* failure_format = nullptr;
    const char* failure_subject = nullptr;
    // Written out before a read that would wait (see write_out_before_waiting).
    text_output* written_before_waiting = nullptr;
};

// Opens a file for reading; false when it cannot be opened or is a directory.
// A regular file given a buffer with a spare is read ahead: each read after a
// full one is started as soon as that one is handed out. Standard input is
// never read ahead, so that the program takes no more of a pipe or terminal
// than it reads in place.
bool open_input_file(text_input& stream, const char* path, byte_buffer buffer,
                     const char* failure_format, const char* failure_subject);
// The same for a file already opened (fd, or -1 for one that could not be);
// a directory is closed again.
bool attach_input_file(text_input& stream, int fd, byte_buffer buffer, const char* failure_format,
                       const char* failure_subject);
void attach_input(text_input& stream, int fd, byte_buffer buffer, const char* failure_format,
                  const char* failure_subject);

// A filter writes what it has converted before it waits for more input, so
// that a line typed at a terminal comes out at once and the output of a
// slow pipe keeps pace with its input. From this call on, a read of the
// input that would wait (no regular file, and no bytes there yet) first
// empties the output's buffer as flush_behind does; where the input keeps
// coming, the output still goes out in whole buffers. A regular file never
// waits and changes nothing.
void write_out_before_waiting(text_input& input, text_output& output);

// Reads the next block into the buffer; false at the end of the stream. A
// read error ends the process with the stream's failure message, once the
// bytes read before it have all been handed out.
bool refill(text_input& stream);

// Where a byte 0x1A ended a regular file early, with bytes other than 0x1A
// behind it: the offset of that 0x1A in the file and the count of the bytes
// after it; false otherwise (the file read to its end, only 0x1A bytes
// behind the mark, no regular file). What lies behind the mark is found by
// reading it, without moving the descriptor; the count is the file's size
// where that reaches past what was read, else counted to the end (a file
// in /proc says size 0).
bool ended_early_by_mark(const text_input& stream, std::uint64_t& offset,
                         std::uint64_t& unread);

// Marks the stream ended, as a 0x1A does: every later read gives the end.
inline void end_input(text_input& stream) {
    stream.at_end = true;
    stream.pos = stream.end;
}

// The next byte, 0 to 255, or end_of_stream.
inline stream_byte get_byte(text_input& stream) {
    return next_text_byte(stream.pos, stream.end, [&] { return refill(stream); },
                          [&](const unsigned char*) { end_input(stream); });
}

struct text_output {
    unsigned char* pos = nullptr;    // next free byte of the buffer
    unsigned char* limit = nullptr;  // end of the usable buffer
    unsigned char* buffer = nullptr;
    unsigned char* spare = nullptr;  // the other buffer, or none: every write is made in place
    int fd = -1;
    bool failed = false;
    // A failed write ends the run with "Couldn't write output file" naming the
    // subject; without a subject (standard error) failures are ignored.
    const char* failure_subject = nullptr;
    bool close_at_exit = false;
};

// Creates or truncates a file for writing; false when it cannot be opened.
bool open_output_file(text_output& stream, const char* path, byte_buffer buffer,
                      const char* failure_subject);
void attach_output(text_output& stream, int fd, byte_buffer buffer, const char* failure_subject);

// Writes out the whole buffer, and what was written behind before it; when
// it returns, every byte given to the stream is written. A failure ends the
// process with the write message, or for standard error drops the bytes.
void flush(text_output& stream);

// Empties the buffer for more text. A stream with a spare buffer holding
// enough bytes has them written behind, by a second thread, and goes on in
// the spare; any other writes them out as flush does. A failure is reported
// as flush reports it, at the latest by the next flush or write behind.
void flush_behind(text_output& stream);

// Waits for the bytes being written behind, reporting their failure as flush
// does; leaves the buffer as it is.
void finish_write_behind(text_output& stream);

// Room for at least `count` more bytes in the buffer (count <= 16).
inline void reserve(text_output& stream, std::size_t count) {
    if (static_cast<std::size_t>(stream.limit - stream.pos) < count) flush_behind(stream);
}

// One byte as it is, with no line-end translation.
inline void put_raw(text_output& stream, unsigned char byte) {
    reserve(stream, 1);
    *stream.pos++ = byte;
}

// One byte of text: a line feed goes out as a carriage return and a line feed.
inline void put_byte(text_output& stream, unsigned char byte) {
    if (byte == line_feed) put_raw(stream, carriage_return);
    put_raw(stream, byte);
}

// Formatted text: each %s of the format takes the next argument; every line
// feed goes out as a carriage return and a line feed.
void print_formatted(text_output& stream, const char* format, const char* const* arguments,
                     int argument_count);

}  // namespace host

}  // namespace halvetor
