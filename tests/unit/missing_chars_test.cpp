/*
 * Checks that a setting's text resolves to two bytes: a known name gives a pair that depends on
 * the coding, while other text must be exactly two bytes long and is taken as it stands. The cases
 * sit in one table, and a single loop runs them.
 */
#include <gtest/gtest.h>

#include "program/substitute_settings.h"
#include "substitutes/missing_chars.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

struct resolution_case {
    const char* text;
    Coding coding;
    bool resolved;
    unsigned char first;
    unsigned char second;
};

// Names must match exactly: a capital letter, a blank at either end or a missing letter leaves
// text that is neither a name nor two bytes long, and it is refused.
const resolution_case resolution_cases[] = {
    {"fat_equal", jis_euc, true, 0xA2, 0xAE},
    {"fat_equal", big_5, true, 0x21, 0x7E},
    {"fat_equal", gb_2312, true, 0xA1, 0xFE},
    {"fat_equal", ibm_555, true, 0x22, 0x2E},
    {"black_box", jis_euc, true, 0xA2, 0xA3},
    {"black_box", big_5, true, 0xA1, 0xBD},
    {"black_box", gb_2312, true, 0xA1, 0xF6},
    {"black_box", ibm_555, true, 0xFF, 0xFF},
    {"square_box", jis_euc, true, 0xA2, 0xA2},
    {"square_box", big_5, true, 0xA1, 0xBC},
    {"square_box", gb_2312, true, 0xA1, 0xF5},
    {"square_box", ibm_555, true, 0xFF, 0xFF},
    {"ab", jis_euc, true, 0x61, 0x62},
    {"ab", ibm_555, true, 0x61, 0x62},
    {"**", gb_2312, true, 0x2A, 0x2A},
    {"\xB0\xA1", big_5, true, 0xB0, 0xA1},
    {"  ", big_5, true, 0x20, 0x20},
    {"Fat_equal", jis_euc, false, 0, 0},
    {"BLACK_BOX", big_5, false, 0, 0},
    {"square_box ", gb_2312, false, 0, 0},
    {" fat_equal", gb_2312, false, 0, 0},
    {"fat_equa", ibm_555, false, 0, 0},
    {"a", jis_euc, false, 0, 0},
    {"abc", jis_euc, false, 0, 0},
    {"", big_5, false, 0, 0},
};

TEST(MissingChars, ResolvesNamesAndTwoByteTexts) {
    for (const resolution_case& c : resolution_cases) {
        // No expected pair contains 0x55, so a call that reports success without writing both
        // bytes fails below.
        unsigned char codes[2] = {0x55, 0x55};
        EXPECT_EQ(resolve_missing_char(c.text, c.coding, codes), c.resolved)
            << '"' << c.text << "\" coding " << c.coding;
        if (c.resolved) {
            EXPECT_EQ(codes[0], c.first) << '"' << c.text << "\" coding " << c.coding;
            EXPECT_EQ(codes[1], c.second) << '"' << c.text << "\" coding " << c.coding;
        }
    }
}

}  // namespace
