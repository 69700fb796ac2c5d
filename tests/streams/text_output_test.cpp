// Writing through host::text_output over real descriptors, with buffers cut
// to 1, 2, 3 bytes and the normal size, so that the carriage return put
// before a line feed falls on a buffer boundary; the exit routine's final
// flush and write failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include <unistd.h>

#include "host/program/files.h"
#include "host/program/process.h"
#include "host/program/text_stream.h"
#include "host/program/background_io.h"
#include "stream_fixtures.h"
#include "test_files.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

using support::bytes;
using support::to_bytes;

namespace {

// One stream object for every case: the exit routine keeps a pointer to each
// output stream it has seen, so it must outlive the cases.
host::text_output output;

// A run of bytes copied as it is, the way the block loop writes: straight
// into the buffer up to its limit, with flush_behind called for more room.
void put_run(host::text_output& stream, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        if (stream.pos == stream.limit) host::flush_behind(stream);
        std::size_t room = static_cast<std::size_t>(stream.limit - stream.pos);
        if (room > count) room = count;
        std::memcpy(stream.pos, bytes, room);
        stream.pos += room;
        bytes += room;
        count -= room;
    }
}

enum class writer { put_byte, put_raw, put_run, print_formatted };

struct output_case {
    const char* name;
    writer how;
    std::string text;
    std::string written;
};

const output_case output_cases[] = {
    {"TextWithoutLineEnds", writer::put_byte, "abc \xa4\x40", "abc \xa4\x40"},
    {"LineFeedBecomesCarriageReturnLineFeed", writer::put_byte, "a\nb\n", "a\r\nb\r\n"},
    {"LineFeedsOnly", writer::put_byte, "\n\n\n", "\r\n\r\n\r\n"},
    {"CarriageReturnKept", writer::put_byte, "a\rb", "a\rb"},
    {"RawLineFeedStaysAlone", writer::put_raw, "a\nb", "a\nb"},
    {"RunLongerThanAnySmallBuffer", writer::put_run, "0123456789abcdef", "0123456789abcdef"},
    {"FormattedLineEnds", writer::print_formatted, "%s: x\n", "a\r\nb: x\r\n"},
    {"FormattedArgumentWithLineFeed", writer::print_formatted, "<%s>", "<a\r\nb>"},
};

void PrintTo(const output_case& c, std::ostream* os) { *os << c.name; }

class TextOutputCases : public testing::TestWithParam<std::tuple<output_case, std::size_t>> {
protected:
    void SetUp() override {
        host::set_stream_buffer_size(fixtures::normal_buffer);
        host::prepare_standard_streams();
    }
    void TearDown() override {
        // Nothing may stay buffered for the exit routine of a later case.
        output.pos = output.buffer;
        host::set_stream_buffer_size(fixtures::normal_buffer);
    }
};

void write_with(writer how, const std::string& text) {
    switch (how) {
    case writer::put_byte:
        for (char c : text) host::put_byte(output, static_cast<unsigned char>(c));
        break;
    case writer::put_raw:
        for (char c : text) host::put_raw(output, static_cast<unsigned char>(c));
        break;
    case writer::put_run:
        put_run(output, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        break;
    case writer::print_formatted: {
        const char* argument = "a\nb";
        host::print_formatted(output, text.c_str(), &argument, 1);
        break;
    }
    }
}

TEST_P(TextOutputCases, WritesTheTextWithDosLineEnds) {
    const auto& [c, size] = GetParam();
    const int fd = support::empty_memory_file();
    host::set_stream_buffer_size(size);
    host::attach_output(output, fd, host::buffer_for_output(), "case");
    write_with(c.how, c.text);
    host::flush(output);
    EXPECT_FALSE(output.failed);
    EXPECT_EQ(support::contents_of(fd), to_bytes(c.written));
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Streams, TextOutputCases,
                         testing::Combine(testing::ValuesIn(output_cases),
                                          testing::ValuesIn(fixtures::buffer_sizes)),
                         [](const testing::TestParamInfo<TextOutputCases::ParamType>& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    fixtures::buffer_size_name(std::get<1>(p.param));
                         });

class TextOutputEnd : public testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        host::set_stream_buffer_size(fixtures::normal_buffer);
        host::prepare_standard_streams();
    }
    void TearDown() override {
        output.pos = output.buffer;
        host::set_stream_buffer_size(fixtures::normal_buffer);
    }
};

// The child shares the memory file with the test, so what its exit routine
// flushed can be read afterwards.
TEST_P(TextOutputEnd, ExitRoutineFlushesWhatIsBuffered) {
    if (!support::death_tests_fork()) GTEST_SKIP() << fixtures::death_test_runs_anew;
    const int fd = support::empty_memory_file();
    host::set_stream_buffer_size(GetParam());
    EXPECT_EXIT(
        {
            host::attach_output(output, fd, host::buffer_for_output(), "kept");
            write_with(writer::put_byte, "line one\nline two\n");
            host::exit_process(0);
        },
        testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(support::contents_of(fd), to_bytes("line one\r\nline two\r\n"));
    close(fd);
}

TEST_P(TextOutputEnd, FailedWriteEndsTheRunWithTheMessage) {
    if (!support::death_tests_fork()) GTEST_SKIP() << fixtures::death_test_runs_anew;
    const int fd = host::open_for_writing("/dev/full");
    ASSERT_GE(fd, 0);
    host::set_stream_buffer_size(GetParam());
    EXPECT_EXIT(
        {
            host::attach_output(output, fd, host::buffer_for_output(), "full");
            write_with(writer::put_byte, "some text\n");
            host::flush(output);
            std::_Exit(4);  // reached only if the failure went unnoticed
        },
        testing::ExitedWithCode(1), "^: Couldn't write output file: \"full\"\r\n$");
    close(fd);
}

// A write that fails in the exit routine's final flush turns a status 0 into
// 1, with the message once.
TEST_P(TextOutputEnd, FailedFinalFlushTurnsTheStatusIntoOne) {
    if (!support::death_tests_fork()) GTEST_SKIP() << fixtures::death_test_runs_anew;
    const int fd = host::open_for_writing("/dev/full");
    ASSERT_GE(fd, 0);
    host::set_stream_buffer_size(GetParam());
    EXPECT_EXIT(
        {
            host::attach_output(output, fd, host::buffer_for_output(), "full");
            host::put_byte(output, 'x');
            host::exit_process(0);
        },
        testing::ExitedWithCode(1), "^: Couldn't write output file: \"full\"\r\n$");
    close(fd);
}

// Standard error has no subject: a failure to write it is ignored, and what
// follows is dropped instead of being written later.
TEST_P(TextOutputEnd, StreamWithoutSubjectIgnoresItsWriteFailure) {
    const int full = host::open_for_writing("/dev/full");
    ASSERT_GE(full, 0);
    host::set_stream_buffer_size(GetParam());
    host::attach_output(output, full, host::buffer_for_output(), nullptr);
    write_with(writer::put_byte, "lost\n");
    host::flush(output);
    EXPECT_TRUE(output.failed);
    const int fd = support::empty_memory_file();
    output.fd = fd;
    write_with(writer::put_byte, "also lost");
    host::flush(output);
    EXPECT_TRUE(support::contents_of(fd).empty());
    close(fd);
    close(full);
}

INSTANTIATE_TEST_SUITE_P(Streams, TextOutputEnd, testing::ValuesIn(fixtures::buffer_sizes),
                         [](const testing::TestParamInfo<std::size_t>& p) {
                             return fixtures::buffer_size_name(p.param);
                         });

// The exit routine keeps a fixed number of output streams. A stream attached
// again and again takes one place and is still flushed at the exit; a stream
// beyond the number stops the process at once, where it would otherwise lose
// what it buffers at the exit without a word.
TEST(OutputStreamRegistry, StreamAttachedAgainKeepsOnePlace) {
    if (!support::death_tests_fork()) GTEST_SKIP() << fixtures::death_test_runs_anew;
    host::set_stream_buffer_size(fixtures::normal_buffer);
    const int fd = support::empty_memory_file();
    EXPECT_EXIT(
        {
            host::prepare_standard_streams();
            for (int i = 0; i < 20; ++i) {
                host::attach_output(output, fd, host::buffer_for_output(), "again");
            }
            write_with(writer::put_byte, "kept\n");
            host::exit_process(0);
        },
        testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(support::contents_of(fd), to_bytes("kept\r\n"));
    close(fd);
}

TEST(OutputStreamRegistry, StreamBeyondTheFixedNumberStopsTheProcess) {
    static host::text_output extra[8];
    EXPECT_DEATH(
        {
            host::prepare_standard_streams();
            for (auto& stream : extra) host::register_output(stream);
        },
        // An emulator may add a line of its own about the abort.
        "^register_output: more output streams than the exit routine keeps\n");
}

}  // namespace

// Large outputs are written behind, by a second thread, while the next
// buffer fills: the bytes must still arrive whole and in order, a failure
// must still end the run once, and a child made by fork must work without
// the parent's thread.
class WriteBehind : public testing::Test {
protected:
    void SetUp() override {
        host::set_stream_buffer_size(fixtures::normal_buffer);
        host::prepare_standard_streams();
    }
    void TearDown() override {
        output.pos = output.buffer;
        // The death tests of later cases fork a process with one thread.
        host::end_write_behind();
    }
};

// The size of a stream buffer: the texts are sized in buffers, so that each
// case keeps the boundaries it is about whatever the size.
constexpr std::size_t stream_buffer = host::stream_buffer_capacity;

// Numbered lines, so that a lost, repeated or reordered buffer shows.
std::string numbered_lines(std::size_t size) {
    std::string text;
    for (int n = 0; text.size() < size; ++n) text += "line " + std::to_string(n) + "\n";
    return text;
}

std::string with_dos_line_ends(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(WriteBehind, ManyBuffersArriveWholeAndInOrder) {
    const std::string text = numbered_lines(12 * stream_buffer);
    const int fd = support::empty_memory_file();
    host::attach_output(output, fd, host::buffer_for_output(), "many");
    const unsigned char* const first_buffer = output.buffer;
    // Half through put_byte, half through put_run, so both ways of making
    // room hand buffers over.
    const std::size_t half = text.size() / 2;
    const std::size_t past_one_buffer = stream_buffer + stream_buffer / 8;
    write_with(writer::put_byte, text.substr(0, past_one_buffer));
    EXPECT_NE(output.buffer, first_buffer) << "no buffer was written behind";
    write_with(writer::put_byte, text.substr(past_one_buffer, half - past_one_buffer));
    const std::string rest = with_dos_line_ends(text.substr(half));
    put_run(output, reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
    host::flush(output);
    EXPECT_FALSE(output.failed);
    EXPECT_EQ(support::contents_of(fd), to_bytes(with_dos_line_ends(text)));
    close(fd);
}

TEST_F(WriteBehind, FailedWriteEndsTheRunWithOneMessage) {
    if (!support::death_tests_fork()) GTEST_SKIP() << fixtures::death_test_runs_anew;
    const int fd = host::open_for_writing("/dev/full");
    ASSERT_GE(fd, 0);
    const std::string text = numbered_lines(8 * stream_buffer);
    EXPECT_EXIT(
        {
            host::attach_output(output, fd, host::buffer_for_output(), "full");
            write_with(writer::put_byte, text);
            std::_Exit(4);  // reached only if the failure went unnoticed
        },
        testing::ExitedWithCode(1), "^: Couldn't write output file: \"full\"\r\n$");
    close(fd);
}

TEST_F(WriteBehind, ChildOfAForkWritesWithoutTheParentsThread) {
    if (std::getenv("HALVETOR_EMULATOR") != nullptr) {
        GTEST_SKIP() << "under " << std::getenv("HALVETOR_EMULATOR")
                     << ": qemu-user 7 fails an assertion of its own when a child forked from a "
                        "process with threads starts a thread";
    }
    // The parent's thread is started first...
    const int parent_fd = support::empty_memory_file();
    host::attach_output(output, parent_fd, host::buffer_for_output(), "parent");
    const std::string text = numbered_lines(4 * stream_buffer);
    write_with(writer::put_byte, text);
    host::flush(output);
    EXPECT_EQ(support::contents_of(parent_fd), to_bytes(with_dos_line_ends(text)));
    close(parent_fd);
    // ...then a child writes behind on its own and its exit routine waits.
    // (Its standard error is not checked: a leak checker may note there that
    // the parent had a second thread.)
    const int child_fd = support::empty_memory_file();
    EXPECT_EXIT(
        {
            host::attach_output(output, child_fd, host::buffer_for_output(), "child");
            write_with(writer::put_byte, text);
            host::exit_process(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(support::contents_of(child_fd), to_bytes(with_dos_line_ends(text)));
    close(child_fd);
}
