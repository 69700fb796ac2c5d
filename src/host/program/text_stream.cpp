#include "host/program/text_stream.h"

#include <cstring>

#include "host/program/background_io.h"
#include "host/program/files.h"
#include "host/program/process.h"

namespace halvetor {

namespace host {

namespace {

constexpr std::size_t table_buffer_capacity = 16 * 1024;
constexpr std::size_t message_buffer_capacity = 4 * 1024;

unsigned char input_storage[stream_buffer_capacity];
unsigned char input_spare[stream_buffer_capacity];
unsigned char output_storage[stream_buffer_capacity];
unsigned char output_spare[stream_buffer_capacity];
unsigned char table_storage[table_buffer_capacity];
unsigned char message_storage[message_buffer_capacity];

std::size_t buffer_size_limit = stream_buffer_capacity;

std::size_t usable_size(byte_buffer buffer) {
    return buffer.capacity < buffer_size_limit ? buffer.capacity : buffer_size_limit;
}

}  // namespace

byte_buffer buffer_for_input() { return {input_storage, sizeof input_storage, input_spare}; }
byte_buffer buffer_for_output() { return {output_storage, sizeof output_storage, output_spare}; }
byte_buffer buffer_for_tables() { return {table_storage, sizeof table_storage}; }
byte_buffer buffer_for_messages() { return {message_storage, sizeof message_storage}; }

void set_stream_buffer_size(std::size_t size) {
    buffer_size_limit = size == 0 ? 1 : size;
}

void attach_input(text_input& stream, int fd, byte_buffer buffer, const char* failure_format,
                  const char* failure_subject) {
    stream.buffer = buffer.data;
    stream.spare = nullptr;
    stream.reading_ahead = false;
    stream.fill_size = usable_size(buffer);
    stream.pos = stream.end = buffer.data;
    stream.fd = fd;
    stream.at_end = false;
    stream.file_ended = false;
    // A file handed over part-read (standard input) counts from where it stands.
    stream.buffer_offset = current_position(fd);
    stream.failure_format = failure_format;
    stream.failure_subject = failure_subject;
    stream.written_before_waiting = nullptr;
}

bool open_input_file(text_input& stream, const char* path, byte_buffer buffer,
                     const char* failure_format, const char* failure_subject) {
    return attach_input_file(stream, open_for_reading(path), buffer, failure_format,
                             failure_subject);
}

bool attach_input_file(text_input& stream, int fd, byte_buffer buffer, const char* failure_format,
                       const char* failure_subject) {
    if (fd < 0) return false;
    // Linux opens a directory for reading; only its reads fail. A directory
    // is no file to read, so it counts as one that cannot be opened.
    const file_kind kind = kind_of(fd);
    if (kind == file_kind::directory) {
        close_file(fd);
        return false;
    }
    attach_input(stream, fd, buffer, failure_format, failure_subject);
    if (buffer.spare != nullptr && kind == file_kind::regular) stream.spare = buffer.spare;
    return true;
}

void write_out_before_waiting(text_input& input, text_output& output) {
    input.written_before_waiting = kind_of(input.fd) == file_kind::regular ? nullptr : &output;
}

bool refill(text_input& stream) {
    if (stream.at_end) return false;
    stream.buffer_offset += static_cast<std::uint64_t>(stream.end - stream.buffer);
    ssize_t count;
    if (stream.reading_ahead) {
        stream.reading_ahead = false;
        count = wait_for_read_ahead();
        unsigned char* const next = stream.spare;
        stream.spare = stream.buffer;
        stream.buffer = next;
    } else {
        // A large buffer goes to the writing thread, which writes it at once
        // while this one waits for its input.
        if (stream.written_before_waiting != nullptr && !ready_to_read(stream.fd)) {
            flush_behind(*stream.written_before_waiting);
        }
        count = read_once(stream.fd, stream.buffer, stream.fill_size);
    }
    if (count < 0) fail(stream.failure_format, stream.failure_subject);
    if (count == 0) {
        stream.file_ended = true;
        end_input(stream);
        return false;
    }
    stream.pos = stream.buffer;
    stream.end = stream.buffer + count;
    // A full read says there is more: the next one goes on while these bytes
    // are handed out. A short one is the end of a file, or near it.
    if (stream.spare != nullptr && static_cast<std::size_t>(count) == stream.fill_size) {
        stream.reading_ahead = start_read_ahead(stream.fd, stream.spare, stream.fill_size);
    }
    return true;
}

namespace {

// Reads the file from `position` on, a chunk at a time, until a chunk
// holds a byte other than 0x1A (true) or the file ends (false); `position`
// is moved past each chunk read.
bool other_than_marks_from(int fd, std::uint64_t& position) {
    unsigned char chunk[4096];
    for (;;) {
        const long long count = read_at(fd, chunk, sizeof chunk, position);
        if (count <= 0) return false;
        position += static_cast<std::uint64_t>(count);
        for (long long i = 0; i < count; ++i) {
            if (chunk[i] != end_of_file_mark) return true;
        }
    }
}

// The count of the bytes from `position` to the end of the file, read.
std::uint64_t bytes_from(int fd, std::uint64_t position) {
    unsigned char chunk[4096];
    std::uint64_t total = 0;
    long long count;
    while ((count = read_at(fd, chunk, sizeof chunk, position + total)) > 0) {
        total += static_cast<std::uint64_t>(count);
    }
    return total;
}

}  // namespace

bool ended_early_by_mark(const text_input& stream, std::uint64_t& offset,
                         std::uint64_t& unread) {
    std::uint64_t size;
    if (!stream.at_end || stream.file_ended || !regular_file_size(stream.fd, size)) return false;
    // Every byte of the buffer before the mark was read, so the mark is the
    // buffer's first 0x1A.
    const std::size_t filled = static_cast<std::size_t>(stream.end - stream.buffer);
    const void* mark = std::memchr(stream.buffer, end_of_file_mark, filled);
    if (mark == nullptr) return false;
    const std::size_t in_buffer = static_cast<std::size_t>(
        static_cast<const unsigned char*>(mark) - stream.buffer);
    offset = stream.buffer_offset + in_buffer;
    // What follows the mark is told by reading it, never by the size alone:
    // a file in /proc gives size 0 whatever it holds, and a file cut while
    // it was read has nothing there.
    std::uint64_t position = stream.buffer_offset + filled;
    bool other = false;
    for (std::size_t i = in_buffer + 1; i < filled && !other; ++i) {
        other = stream.buffer[i] != end_of_file_mark;
    }
    if (!other && !other_than_marks_from(stream.fd, position)) return false;
    // The size counts the rest where it reaches as far as the reading did,
    // so a large file is not read to its end only to be counted; where it
    // does not, the rest is counted by reading it.
    if (size < position) size = position + bytes_from(stream.fd, position);
    unread = size - offset - 1;
    return true;
}

void attach_output(text_output& stream, int fd, byte_buffer buffer, const char* failure_subject) {
    stream.buffer = stream.pos = buffer.data;
    stream.spare = buffer.spare;
    stream.limit = buffer.data + usable_size(buffer);
    stream.fd = fd;
    stream.failed = false;
    stream.failure_subject = failure_subject;
    stream.close_at_exit = false;
    register_output(stream);
}

bool open_output_file(text_output& stream, const char* path, byte_buffer buffer,
                      const char* failure_subject) {
    const int fd = open_for_writing(path);
    if (fd < 0) return false;
    attach_output(stream, fd, buffer, failure_subject);
    stream.close_at_exit = true;
    return true;
}

namespace {

// A buffer with less than this is written in place: handing it to the other
// thread would cost more than it saves.
constexpr std::size_t write_behind_minimum = 64 * 1024;

void report_failed_write(text_output& stream) {
    stream.failed = true;
    if (stream.failure_subject != nullptr) fail_for_output(stream);
}

}  // namespace

void finish_write_behind(text_output& stream) {
    if (stream.spare != nullptr && !wait_for_write_behind() && !stream.failed) {
        report_failed_write(stream);
    }
}

void flush(text_output& stream) {
    finish_write_behind(stream);
    const std::size_t count = static_cast<std::size_t>(stream.pos - stream.buffer);
    stream.pos = stream.buffer;
    if (stream.failed || count == 0) return;
    if (!write_all(stream.fd, stream.buffer, count)) report_failed_write(stream);
}

void flush_behind(text_output& stream) {
    const std::size_t count = static_cast<std::size_t>(stream.pos - stream.buffer);
    if (stream.spare == nullptr || count < write_behind_minimum) {
        flush(stream);
        return;
    }
    // The buffer before this one must be written before this one is handed
    // over, and so must have succeeded.
    finish_write_behind(stream);
    stream.pos = stream.buffer;
    if (stream.failed) return;
    if (!start_write_behind(stream.fd, stream.buffer, count)) {
        if (!write_all(stream.fd, stream.buffer, count)) report_failed_write(stream);
        return;
    }
    unsigned char* const next = stream.spare;
    stream.spare = stream.buffer;
    stream.limit = next + (stream.limit - stream.buffer);
    stream.buffer = stream.pos = next;
}

void print_formatted(text_output& stream, const char* format, const char* const* arguments,
                     int argument_count) {
    int next_argument = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && next_argument < argument_count) {
            for (const char* s = arguments[next_argument++]; *s != '\0'; ++s) {
                put_byte(stream, static_cast<unsigned char>(*s));
            }
            ++p;
        } else {
            put_byte(stream, static_cast<unsigned char>(*p));
        }
    }
}

}  // namespace host

}  // namespace halvetor
