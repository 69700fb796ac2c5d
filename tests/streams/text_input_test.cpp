// Reading through host::text_input over real descriptors, with buffers cut
// to 1, 2, 3 bytes and the normal size, so that a carriage return, a 0x1A, a
// line feed or the two bytes of a double-byte character fall on a buffer
// boundary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include <unistd.h>

#include "host/program/files.h"
#include "host/program/process.h"
#include "host/program/background_io.h"
#include "host/program/text_stream.h"
#include "stream_fixtures.h"
#include "test_files.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

using support::bytes;
using support::to_bytes;

namespace {

struct input_case {
    const char* name;
    std::string file;       // what the descriptor holds
    std::string delivered;  // the bytes get_byte gives before the end
};

std::string every_byte_but_carriage_return_and_end_mark() {
    std::string text;
    for (int b = 0; b < 256; ++b) {
        if (b != 0x0D && b != 0x1A) text += static_cast<char>(b);
    }
    return text;
}

const input_case input_cases[] = {
    {"Empty", "", ""},
    {"PlainText", "plain text", "plain text"},
    {"CarriageReturnsDropped", "a\r\nb\r\r\nc\r", "a\nb\nc"},
    {"OnlyCarriageReturns", "\r\r\r\r", ""},
    {"LineFeedsKept", "\n\n\n", "\n\n\n"},
    {"EndMarkStops", std::string("ab\x1a" "cd\n", 6), "ab"},
    {"EndMarkFirst", std::string("\x1a" "abc", 4), ""},
    {"CarriageReturnBeforeEndMark", std::string("a\r\x1a" "b", 4), "a"},
    {"EndMarkAfterLeadByte", std::string("x\xa4\x1a\x40", 4), "x\xa4"},
    {"DoubleByteCharacters", "\xa4\x40\xb0\xa1\xfe\xfe", "\xa4\x40\xb0\xa1\xfe\xfe"},
    {"LeadByteCarriageReturnTrail", "\xa4\r\x40\xa4\r\n", "\xa4\x40\xa4\n"},
    {"ZeroAndHighBytes", std::string("\0\xff\0\x80", 4), std::string("\0\xff\0\x80", 4)},
    {"EveryOtherByteValue", every_byte_but_carriage_return_and_end_mark(),
     every_byte_but_carriage_return_and_end_mark()},
};

void PrintTo(const input_case& c, std::ostream* os) { *os << c.name; }

enum class source { memory_file, pipe };

class TextInputCases
    : public testing::TestWithParam<std::tuple<input_case, std::size_t, source>> {
protected:
    void SetUp() override {
        host::set_stream_buffer_size(fixtures::normal_buffer);
        host::prepare_standard_streams();
    }
    void TearDown() override { host::set_stream_buffer_size(fixtures::normal_buffer); }
    int attach_case();
};

host::text_input input;

// The input stream over the case's file or a pipe holding it, with the
// case's buffer size; gives the descriptor to close.
int TextInputCases::attach_case() {
    const auto& [c, size, kind] = GetParam();
    const bytes file = to_bytes(c.file);
    const int fd = kind == source::pipe ? support::pipe_holding(file) : support::memory_file(file);
    host::set_stream_buffer_size(size);
    host::attach_input(input, fd, host::buffer_for_input(), "Couldn't read input file: \"%s\"\n",
                       "case");
    return fd;
}

TEST_P(TextInputCases, DeliversTheTextThenTheEndForEver) {
    const input_case& c = std::get<0>(GetParam());
    const int fd = attach_case();
    std::string got;
    for (host::stream_byte b = host::get_byte(input); b != host::end_of_stream;
         b = host::get_byte(input)) {
        ASSERT_GE(b, 0);
        ASSERT_LE(b, 0xFF);
        got += static_cast<char>(b);
        ASSERT_LE(got.size(), c.file.size()) << "more bytes than the file holds";
    }
    EXPECT_EQ(got, c.delivered);
    // Once ended, a stream stays ended, even where bytes follow a 0x1A.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host::get_byte(input), host::end_of_stream);
    close(fd);
}

std::string case_name(const testing::TestParamInfo<TextInputCases::ParamType>& info) {
    const auto& [c, size, kind] = info.param;
    return std::string(c.name) + fixtures::buffer_size_name(size) +
           (kind == source::pipe ? "Pipe" : "File");
}

INSTANTIATE_TEST_SUITE_P(Streams, TextInputCases,
                         testing::Combine(testing::ValuesIn(input_cases),
                                          testing::ValuesIn(fixtures::buffer_sizes),
                                          testing::Values(source::memory_file, source::pipe)),
                         case_name);

// Where a 0x1A ended a file early: its offset in the file and the count of
// bytes behind it, or no answer (-1) where the file was read to its end or
// only 0x1A bytes follow the mark.
struct early_end_case {
    const char* name;
    std::string file;
    long long offset;
    long long unread;
};

const early_end_case early_end_cases[] = {
    {"ReadToTheEnd", "abc", -1, -1},
    {"TextAfterTheMark", std::string("ab\x1a" "cd", 5), 2, 2},
    {"MarkLast", std::string("ab\x1a", 3), -1, -1},
    {"OnlyMarksAfter", std::string("ab\x1a\x1a\x1a", 5), -1, -1},
    {"MarksThenText", std::string("a\x1a\x1a\x1a" "b", 5), 1, 3},
    {"CarriageReturnsCounted", std::string("\r\ra\r\x1a\n", 6), 4, 1},
    {"MarkFirst", std::string("\x1a" "x", 2), 0, 1},
};

void PrintTo(const early_end_case& c, std::ostream* os) { *os << c.name; }

class InputEndedEarly : public testing::TestWithParam<std::tuple<early_end_case, std::size_t>> {
protected:
    void SetUp() override { host::prepare_standard_streams(); }
    void TearDown() override { host::set_stream_buffer_size(fixtures::normal_buffer); }
};

TEST_P(InputEndedEarly, TellsWhereTheMarkStoodAndWhatWasLeft) {
    const auto& [c, size] = GetParam();
    for (const bool through_pipe : {false, true}) {
        const int fd = through_pipe ? support::pipe_holding(to_bytes(c.file))
                                    : support::memory_file(c.file);
        host::set_stream_buffer_size(size);
        host::attach_input(input, fd, host::buffer_for_input(), "Couldn't read input file: \"%s\"\n",
                           "case");
        while (host::get_byte(input) != host::end_of_stream) {
        }
        std::uint64_t offset = 0;
        std::uint64_t unread = 0;
        const bool early = host::ended_early_by_mark(input, offset, unread);
        if (through_pipe || c.offset < 0) {
            EXPECT_FALSE(early) << (through_pipe ? "a pipe" : "a file");
        } else {
            ASSERT_TRUE(early);
            EXPECT_EQ(offset, static_cast<std::uint64_t>(c.offset));
            EXPECT_EQ(unread, static_cast<std::uint64_t>(c.unread));
        }
        close(fd);
    }
}

std::string early_end_name(const testing::TestParamInfo<InputEndedEarly::ParamType>& info) {
    const auto& [c, size] = info.param;
    return std::string(c.name) + fixtures::buffer_size_name(size);
}

INSTANTIATE_TEST_SUITE_P(Streams, InputEndedEarly,
                         testing::Combine(testing::ValuesIn(early_end_cases),
                                          testing::ValuesIn(fixtures::buffer_sizes)),
                         early_end_name);

class TextInputFailure : public testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        host::set_stream_buffer_size(fixtures::normal_buffer);
        host::prepare_standard_streams();
    }
    void TearDown() override { host::set_stream_buffer_size(fixtures::normal_buffer); }
};

// A directory opens for reading on Linux; its reads fail.
TEST_P(TextInputFailure, ReadErrorAtTheStartEndsTheRunWithTheMessage) {
    const int fd = support::directory_descriptor();
    if (fd < 0) GTEST_SKIP() << "this host opens no directory for reading";
    host::set_stream_buffer_size(GetParam());
    EXPECT_EXIT(
        {
            host::attach_input(input, fd, host::buffer_for_input(),
                               "Couldn't read input file: \"%s\"\n", "somewhere");
            host::get_byte(input);
            std::_Exit(4);  // reached only if the failure went unnoticed
        },
        testing::ExitedWithCode(1), "Couldn't read input file: \"somewhere\"\r\n");
    close(fd);
}

// The process's own memory read through /proc/self/mem: a mapped page reads
// as data, the page behind it is unmapped and its read fails. So the reads
// fail after a page of text, with any buffer size.
TEST_P(TextInputFailure, ReadErrorAfterSomeTextEndsTheRunWithTheMessage) {
    const std::size_t page = support::page_size();
    const support::failing_source source = support::source_failing_after(page);
    if (source.path == nullptr) GTEST_SKIP() << "this host has no view of its memory as a file";
    host::set_stream_buffer_size(GetParam());
    EXPECT_EXIT(
        {
            const int fd = host::open_for_reading(source.path);
            if (fd < 0) std::_Exit(5);
            support::seek_to(fd, source.offset);
            host::attach_input(input, fd, host::buffer_for_input(),
                               "Couldn't read input file: \"%s\"\n", "memory");
            for (std::size_t i = 0; i < page; ++i) {
                if (host::get_byte(input) != 'a') std::_Exit(3);
            }
            host::get_byte(input);
            std::_Exit(4);
        },
        testing::ExitedWithCode(1), "Couldn't read input file: \"memory\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Streams, TextInputFailure, testing::ValuesIn(fixtures::buffer_sizes),
                         [](const testing::TestParamInfo<std::size_t>& p) {
                             return fixtures::buffer_size_name(p.param);
                         });

}  // namespace

// A named regular file is read ahead, by a second thread, while the stream
// hands out the buffer before: every byte must still come in order, a 0x1A
// must still end the text, and a read error must come after the bytes read
// before it, as it would reading in place.
class ReadAhead : public testing::Test {
protected:
    void SetUp() override {
        host::set_stream_buffer_size(fixtures::normal_buffer);
        host::prepare_standard_streams();
    }
    void TearDown() override {
        // The death tests of later cases fork a process with one thread.
        host::end_read_ahead();
    }

    support::temporary_directory directory;
    host::text_input stream;
};

// The size of a stream buffer: the files are sized in buffers, so that each
// case keeps the boundaries it is about whatever the size.
constexpr std::size_t stream_buffer = host::stream_buffer_capacity;

// Numbered DOS lines with double-byte characters, so that a lost, repeated or
// reordered buffer shows.
std::string numbered_dos_lines(std::size_t size) {
    std::string text;
    for (int n = 0; text.size() < size; ++n) text += "line \xa4\x40 " + std::to_string(n) + "\r\n";
    return text;
}

std::string without_carriage_returns(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

std::string read_to_the_end(host::text_input& from, bool& buffer_changed) {
    std::string text;
    const unsigned char* const first_buffer = from.buffer;
    buffer_changed = false;
    for (host::stream_byte byte; (byte = host::get_byte(from)) != host::end_of_stream;) {
        text += static_cast<char>(byte);
        if (from.buffer != first_buffer) buffer_changed = true;
    }
    return text;
}

TEST_F(ReadAhead, EveryByteComesInOrder) {
    const std::string file = numbered_dos_lines(12 * stream_buffer);
    directory.write_file("text", to_bytes(file));
    const std::string path = directory.path() + "/text";
    ASSERT_TRUE(host::open_input_file(stream, path.c_str(), host::buffer_for_input(), "%s", "text"));
    bool read_ahead = false;
    EXPECT_EQ(read_to_the_end(stream, read_ahead), without_carriage_returns(file));
    EXPECT_TRUE(read_ahead) << "the file was not read ahead";
    EXPECT_EQ(host::get_byte(stream), host::end_of_stream);
    close(stream.fd);
}

TEST_F(ReadAhead, EndMarkEndsTheTextThoughMoreWasRead) {
    const std::string before = numbered_dos_lines(stream_buffer * 11 / 4);
    directory.write_file("text", to_bytes(before + "\x1a" + numbered_dos_lines(2 * stream_buffer)));
    const std::string path = directory.path() + "/text";
    ASSERT_TRUE(host::open_input_file(stream, path.c_str(), host::buffer_for_input(), "%s", "text"));
    bool read_ahead = false;
    EXPECT_EQ(read_to_the_end(stream, read_ahead), without_carriage_returns(before));
    EXPECT_TRUE(read_ahead);
    EXPECT_FALSE(host::refill(stream));
    close(stream.fd);
}

TEST_F(ReadAhead, StandardInputIsReadInPlace) {
    const std::string file = numbered_dos_lines(4 * stream_buffer);
    const int fd = support::memory_file(to_bytes(file));
    host::attach_input(stream, fd, host::buffer_for_input(), "%s", "standard input");
    bool read_ahead = true;
    EXPECT_EQ(read_to_the_end(stream, read_ahead), without_carriage_returns(file));
    EXPECT_FALSE(read_ahead);
    close(fd);
}

TEST_F(ReadAhead, ReadErrorComesAfterTheBytesBeforeIt) {
    // /proc/self/mem is a regular file: a mapped area of several buffers, then
    // an unmapped page. The area is a whole number of buffers, so every read
    // before the failing one is full and the failing one is made ahead, in
    // the reading thread.
    const std::size_t readable = 4 * stream_buffer / support::page_size() * support::page_size();
    const support::failing_source source = support::source_failing_after(readable);
    if (source.path == nullptr) GTEST_SKIP() << "this host has no view of its memory as a file";
    EXPECT_EXIT(
        {
            if (!host::open_input_file(stream, source.path, host::buffer_for_input(),
                                       "Couldn't read input file: \"%s\"\n", "memory")) {
                std::_Exit(5);
            }
            support::seek_to(stream.fd, source.offset);
            for (std::size_t i = 0; i < readable; ++i) {
                if (host::get_byte(stream) != 'a') std::_Exit(3);
            }
            if (stream.spare == nullptr) std::_Exit(6);
            host::get_byte(stream);
            std::_Exit(4);
        },
        testing::ExitedWithCode(1), "^: Couldn't read input file: \"memory\"\r\n$");
}
