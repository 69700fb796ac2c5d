// Reading through host::text_input over real descriptors, with buffers cut
// to 1, 2, 3 bytes and the normal size, so that a carriage return, a 0x1A, a
// line feed or the two bytes of a double-byte character fall on a buffer
// boundary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/process.h"
#include "host/text_stream.h"
#include "stream_fixtures.h"

using fixtures::bytes;
using fixtures::to_bytes;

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
};

host::text_input input;

TEST_P(TextInputCases, DeliversTheTextThenTheEndForEver) {
    const auto& [c, size, kind] = GetParam();
    const bytes file = to_bytes(c.file);
    const int fd = kind == source::pipe ? fixtures::pipe_holding(file) : fixtures::memory_file(file);
    host::set_stream_buffer_size(size);
    host::attach_input(input, fd, host::buffer_for_input(), "Couldn't read input file: \"%s\"\n",
                       "case");
    std::string got;
    for (code_value b = host::get_byte(input); b != end_of_stream; b = host::get_byte(input)) {
        ASSERT_GE(b, 0);
        ASSERT_LE(b, 0xFF);
        got += static_cast<char>(b);
        ASSERT_LE(got.size(), c.file.size()) << "more bytes than the file holds";
    }
    EXPECT_EQ(got, c.delivered);
    // Once ended, a stream stays ended, even where bytes follow a 0x1A.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host::get_byte(input), end_of_stream);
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
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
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
    const long page = sysconf(_SC_PAGESIZE);
    host::set_stream_buffer_size(GetParam());
    EXPECT_EXIT(
        {
            auto* area = static_cast<unsigned char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            if (area == MAP_FAILED) std::_Exit(5);
            for (long i = 0; i < page; ++i) area[i] = 'a';
            munmap(area + page, page);
            const int fd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
            if (fd < 0 || lseek(fd, reinterpret_cast<off_t>(area), SEEK_SET) < 0) std::_Exit(5);
            host::attach_input(input, fd, host::buffer_for_input(),
                               "Couldn't read input file: \"%s\"\n", "memory");
            for (long i = 0; i < page; ++i) {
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
