// The translation-file loader over real files in a temporary directory, with
// buffers cut to 1, 2, 3 bytes and the normal size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "host/program/process.h"
#include "host/program/program_path.h"
#include "host/program/text_stream.h"
#include "program/program_files.h"
#include "mapping/translation_table.h"
#include "stream_fixtures.h"
#include "test_files.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

using support::to_bytes;

namespace {

struct entry {
    code_value first;
    code_value second;
};

// Stands in a row where the file ended before that byte came. It must differ from every byte
// value, 0xFF included, as HighBytesAreNoEnd checks.
constexpr code_value end = end_of_stream;

struct loader_case {
    const char* name;
    std::string file;
    std::vector<entry> entries;  // entries 1, 2, ...; every later entry stays 0, 0
};

// A record is two bytes, and a third is dropped whatever it is: "ABCDEF" gives A B, drops C, gives
// D E, drops F. A file ending where a first byte is due leaves a row of two end values; one ending
// where the third byte is due leaves none. Carriage returns are skipped before this counting. The
// literals with 0x1A are split so that a following C or D is not read as another hexadecimal
// digit.
const loader_case loader_cases[] = {
    {"RecordsWithLineEnds", "AB\nCD\n", {{'A', 'B'}, {'C', 'D'}, {end, end}}},
    {"LastLineWithoutLineEnd", "AB\nCD", {{'A', 'B'}, {'C', 'D'}}},
    {"CutInsideRecord", "AB\nC", {{'A', 'B'}, {'C', end}}},
    {"Empty", "", {{end, end}}},
    {"CarriageReturnLineFeed", "AB\r\nCD\r\n", {{'A', 'B'}, {'C', 'D'}, {end, end}}},
    {"CarriageReturnInsideRecord", "A\rB\n\rCD", {{'A', 'B'}, {'C', 'D'}}},
    {"EndMarkEndsTheFile", std::string("AB\nC\x1a" "D\nEF\n", 10), {{'A', 'B'}, {'C', end}}},
    {"EndMarkAsSeparator", std::string("AB\x1a" "CD\n", 6), {{'A', 'B'}}},
    {"HighBytesAreNoEnd", "\xff\xff\n\xa1\xfe\n", {{0xFF, 0xFF}, {0xA1, 0xFE}, {end, end}}},
    {"NoEquivalentMark", " x\n y\n", {{0x20, 'x'}, {0x20, 'y'}, {end, end}}},
    {"SeparatorIsAnyByte", "ABCDEF", {{'A', 'B'}, {'D', 'E'}, {end, end}}},
    {"LineFeedInsideRecord", "\n\n\nA\nB", {{'\n', '\n'}, {'A', '\n'}, {end, end}}},
};

// gtest finds this by the argument's namespace and prints the case's name in its messages.
void PrintTo(const loader_case& c, std::ostream* os) { *os << c.name; }

// Records "xy\n" with bytes that change from record to record (never CR or 0x1A).
std::string numbered_records(int count) {
    // The pairs repeat every 128 records: record 1 is 0x31 0x81, record 64 is 0x30 0xC0, record
    // 128 is 0x30 0x80. Records lost or shifted by any other distance therefore show.
    std::string file;
    for (int n = 1; n <= count; ++n) {
        file += static_cast<char>(0x30 + n % 64);
        file += static_cast<char>(0x80 + n % 128);
        file += '\n';
    }
    return file;
}

// Set-up shared by two fixtures with different parameter types, hence no gtest base of its own.
// The buffer size, the directory and the table are global, so each test sets them anew.
class LoaderFixture {
protected:
    void prepare() {
        host::set_stream_buffer_size(fixtures::normal_buffer);
        host::prepare_standard_streams();
        // Must be saved before the call below changes the directory, or restore would have nothing
        // to put back.
        saved_directory = TRANSLATIONSFILESDIR;
        // The closing slash is needed: the open message expected further down is this directory
        // followed directly by the file's name.
        host::set_translation_files_directory((directory.path() + "/").c_str());
        // Rows left by an earlier test would otherwise fail the checks for zeros in row 0 and
        // behind the last record.
        std::memset(translation_table, 0, sizeof translation_table);
    }
    void restore() {
        host::set_translation_files_directory(saved_directory.c_str());
        host::set_stream_buffer_size(fixtures::normal_buffer);
    }
    support::temporary_directory directory;
    std::string saved_directory;
};

class LoaderCases : public testing::TestWithParam<std::tuple<loader_case, std::size_t>>,
                    protected LoaderFixture {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { restore(); }
};

// Row n is compared with entries[n - 1], as the loader leaves row 0 alone. For "AB\nC" row 1 must
// be A B, row 2 C and the end value, and row 3 onwards zeros.
void expect_table(const std::vector<entry>& entries) {
    EXPECT_EQ(translation_table[0][0], 0);
    EXPECT_EQ(translation_table[0][1], 0);
    for (int n = 1; n < translation_table_entries; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        const entry want = i < entries.size() ? entries[i] : entry{0, 0};
        if (translation_table[n][0] != want.first || translation_table[n][1] != want.second) {
            ADD_FAILURE() << "entry " << n << " is " << translation_table[n][0] << ", "
                          << translation_table[n][1] << " instead of " << want.first << ", "
                          << want.second;
            // One wrong row often means that all later ones are shifted, so only the first is
            // reported.
            return;
        }
    }
}

TEST_P(LoaderCases, FillsTheEntriesOfTheRecords) {
    const auto& [c, size] = GetParam();
    directory.write_file("halvetgb.cod", to_bytes(c.file));
    host::set_stream_buffer_size(size);
    read_translation_table("halvetgb.cod");
    expect_table(c.entries);
}

// Twelve files by four buffer sizes make 48 tests; the size is part of the name because gtest
// needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(Streams, LoaderCases,
                         testing::Combine(testing::ValuesIn(loader_cases),
                                          testing::ValuesIn(fixtures::buffer_sizes)),
                         [](const testing::TestParamInfo<LoaderCases::ParamType>& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    fixtures::buffer_size_name(std::get<1>(p.param));
                         });

class LoaderLimits : public testing::TestWithParam<std::size_t>, protected LoaderFixture {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { restore(); }
};

// More records than the table holds: entries 1 to 15,999 are filled from the
// file, nothing is stored beyond the table and the rest of the file is left.
TEST_P(LoaderLimits, OversizeFileFillsTheTableAndStops) {
    // Row 0 takes no record, so the last 4,001 records find no row.
    const int records = translation_table_entries + 4000;
    const std::string file = numbered_records(records);
    directory.write_file("halvetbg.cod", to_bytes(file));
    host::set_stream_buffer_size(GetParam());
    read_translation_table("halvetbg.cod");
    std::vector<entry> entries;
    // Row n holds record n, so the formulas of numbered_records give the expected values directly.
    for (int n = 1; n <= last_translation_entry; ++n) {
        entries.push_back({static_cast<code_value>(0x30 + n % 64),
                           static_cast<code_value>(0x80 + n % 128)});
    }
    expect_table(entries);
}

// A file that never ends cannot hold up the run.
TEST_P(LoaderLimits, EndlessFileStopsAtTheLastEntry) {
    if (!support::make_symlink("/dev/zero", directory.path() + "/halvetjb.cod")) {
        GTEST_SKIP() << "this host makes no link to an endless device";
    }
    // The device yields only zero bytes, which a table cleared by prepare could not tell from rows
    // never written. Filled with 7 first, a zero proves that the loader stored it, and the 7 in
    // row 0 that it did not touch that row.
    for (int n = 0; n < translation_table_entries; ++n) {
        translation_table[n][0] = translation_table[n][1] = 7;
    }
    host::set_stream_buffer_size(GetParam());
    read_translation_table("halvetjb.cod");
    EXPECT_EQ(translation_table[0][0], 7);
    for (int n = 1; n < translation_table_entries; ++n) {
        ASSERT_EQ(translation_table[n][0], 0) << "entry " << n;
        ASSERT_EQ(translation_table[n][1], 0) << "entry " << n;
    }
}

// Every file that cannot be had ends the run with the open message naming
// the whole path, status 1: missing, a directory, one whose reads fail.
TEST_P(LoaderLimits, FileThatCannotBeReadEndsTheRunWithTheOpenMessage) {
    // The expected message holds this process's temporary path, and the child must inherit that
    // directory and the buffer size, which only a fork gives it.
    if (!support::death_tests_fork()) GTEST_SKIP() << fixtures::death_test_runs_anew;
    const std::string dir = directory.path() + "/";
    // Of the names tried, halvetgj.cod is never created, and this one exists but is a directory.
    ASSERT_TRUE(std::filesystem::create_directory(dir + "halvetbj.cod"));
    // A file whose reads fail, where the host has one.
    std::vector<const char*> names = {"halvetgj.cod", "halvetbj.cod"};
    // Zero readable bytes: the very first read fails although the file opens. The name joins the
    // list only where the host offers such a source and the link can be made.
    const support::failing_source memory = support::source_failing_after(0);
    if (memory.path != nullptr && support::make_symlink(memory.path, dir + "halvetjg.cod")) {
        names.push_back("halvetjg.cod");
    }
    host::set_stream_buffer_size(GetParam());
    for (const char* name : names) {
        const std::string message = "Couldn't open translation file: \"" + dir + name + "\"\r\n";
        // The exit with 4 is reached only if the loader returns, so a failure it passed over
        // cannot be taken for the expected status 1. The message goes through matching_text
        // because a path may hold characters special to regular expressions, such as the dot.
        EXPECT_EXIT(
            {
                read_translation_table(name);
                std::_Exit(4);
            },
            testing::ExitedWithCode(1), fixtures::matching_text(message))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, LoaderLimits, testing::ValuesIn(fixtures::buffer_sizes),
                         [](const testing::TestParamInfo<std::size_t>& p) {
                             return fixtures::buffer_size_name(p.param);
                         });

}  // namespace
