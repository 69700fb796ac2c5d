/*
 * Checks how double-byte codes are numbered, on the 94 by 94 grid and on Big5's, and the two table
 * lookups that use those numbers. Worked codes and a closed formula pin single numbers, and a walk
 * over the byte pairs shows that they run from 1 without gaps. The lookup tests fill a global
 * table with entries that hold their own index, so that a result shows which entry was read.
 */
#include <gtest/gtest.h>

#include "program/program_files.h"
#include "mapping/translation_table.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

struct entry_case {
    int lead;
    int trail;
    int entry;
};

// GB 2312 and JIS EUC: 94 by 94 codes from A1 A1.
const entry_case row_94_cases[] = {
    {0xA1, 0xA1, 1}, {0xA1, 0xFE, 94}, {0xA2, 0xA1, 95}, {0xB0, 0xA1, 1411}, {0xFE, 0xFE, 8836},
};

// Big5: 157 columns a row, trail 0x40 to 0x7E then 0xA1 to 0xFE.
const entry_case big_5_cases[] = {
    {0xA1, 0x40, 1},   {0xA1, 0x7E, 63},  {0xA1, 0xA1, 64},    {0xA1, 0xFE, 157},
    {0xA2, 0x40, 158}, {0xA4, 0x40, 472}, {0xFE, 0xFE, 14758},
};

TEST(EntryNumbers, Row94WorkedRows) {
    for (const entry_case& c : row_94_cases) {
        EXPECT_TRUE(is_row_94_code(c.lead, c.trail)) << std::hex << c.lead << ' ' << c.trail;
        EXPECT_EQ(row_94_entry_number(c.lead, c.trail), c.entry) << std::hex << c.lead << ' '
                                                                  << c.trail;
        // The closed form of (lead - 0xA1) * 94 + (trail - 0xA1) + 1: its constant is 161 * 94 +
        // 160 = 15294, so B0 A1 gives 176 * 94 + 161 - 15294 = 1411.
        EXPECT_EQ(row_94_entry_number(c.lead, c.trail), c.lead * 94 + c.trail - 15294);
    }
}

TEST(EntryNumbers, Big5WorkedRows) {
    for (const entry_case& c : big_5_cases) {
        EXPECT_TRUE(is_big_5_code(c.lead, c.trail)) << std::hex << c.lead << ' ' << c.trail;
        EXPECT_EQ(big_5_entry_number(c.lead, c.trail), c.entry) << std::hex << c.lead << ' '
                                                                 << c.trail;
        // Trails from 0xA1 on lose a further 34 for the bytes 0x7F to 0xA0, which the grid leaves
        // out, so A1 A1 follows A1 7E (63) as 64.
        EXPECT_EQ(big_5_entry_number(c.lead, c.trail),
                  c.lead * 157 + c.trail - 25340 - (c.trail >= 0xA1 ? 34 : 0));
    }
}

TEST(EntryNumbers, EachGridIsNumberedOneToOneInOrder) {
    int expected = 0;
    for (int lead = 0; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            if (is_row_94_code(lead, trail)) {
                // The count goes up only on the grid, so a skipped, repeated or misplaced number
                // fails here.
                EXPECT_EQ(row_94_entry_number(lead, trail), ++expected);
            }
        }
    }
    EXPECT_EQ(expected, 8836);
    expected = 0;
    for (int lead = 0; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            if (is_big_5_code(lead, trail)) {
                EXPECT_EQ(big_5_entry_number(lead, trail), ++expected);
            }
        }
    }
    EXPECT_EQ(expected, 14758);
}

TEST(EntryNumbers, GridBounds) {
    struct bound_case {
        int lead;
        int trail;
        bool row_94;
        bool big_5;
    };
    // A lead or trail of -1 is no byte value and must be off both grids; A1 40 and A1 7E are on
    // Big5's alone.
    const bound_case cases[] = {
        {0xA0, 0xA1, false, false}, {0xFF, 0xA1, false, false}, {0xA1, 0xA0, false, false},
        {0xA1, 0xFF, false, false}, {0xA1, 0x3F, false, false}, {0xA1, 0x40, false, true},
        {0xA1, 0x7E, false, true},  {0xA1, 0x7F, false, false}, {0xA1, 0x0A, false, false},
        {0xA1, -1, false, false},   {0xFE, 0xFE, true, true},   {-1, 0xA1, false, false},
    };
    for (const bound_case& c : cases) {
        EXPECT_EQ(is_row_94_code(c.lead, c.trail), c.row_94)
            << std::hex << c.lead << ' ' << c.trail;
        EXPECT_EQ(is_big_5_code(c.lead, c.trail), c.big_5)
            << std::hex << c.lead << ' ' << c.trail;
    }
}

// The lookups read the entry of the pair's number; a pair outside the
// source grid gives the no-equivalent mark.
class Lookups : public ::testing::Test {
protected:
    // Entry n holds n itself, high byte first: entry 1411 holds 5 and 131, which entry_of joins
    // again as 5 * 256 + 131.
    void SetUp() override {
        for (int n = 0; n < translation_table_entries; ++n) {
            translation_table[n][0] = static_cast<code_value>(n >> 8);
            translation_table[n][1] = static_cast<code_value>(n & 0xFF);
        }
    }
    // The table outlives the fixture, so it is zeroed for the tests that follow; its earlier
    // contents are not brought back.
    void TearDown() override {
        for (auto& entry : translation_table) entry[0] = entry[1] = 0;
    }
    static int entry_of(code_value first, code_value second) { return first * 256 + second; }
};

TEST_F(Lookups, EveryPairTheLoopCanHandOn) {
    for (int lead = 0xA0; lead <= 0xFF; ++lead) {
        for (int trail = -1; trail <= 0xFF; ++trail) {
            code_value first = 0;
            code_value second = 0;
            find_gb_big_code(translation_table, static_cast<code_value>(lead), static_cast<code_value>(trail), &first,
                             &second);
            if (is_row_94_code(lead, trail)) {
                EXPECT_EQ(entry_of(first, second), row_94_entry_number(lead, trail));
            } else {
                // Only the first byte carries the mark; the second is left unchecked.
                EXPECT_EQ(first, no_equivalent_mark) << std::hex << lead << ' ' << trail;
            }
            find_big_gb_code(translation_table, static_cast<code_value>(lead), static_cast<code_value>(trail), &first,
                             &second);
            if (is_big_5_code(lead, trail)) {
                EXPECT_EQ(entry_of(first, second), big_5_entry_number(lead, trail));
            } else {
                EXPECT_EQ(first, no_equivalent_mark) << std::hex << lead << ' ' << trail;
            }
        }
    }
}

}  // namespace
