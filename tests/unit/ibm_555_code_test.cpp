#include <gtest/gtest.h>

#include "mapping/ibm_555_code.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

struct worked_code {
    int big_5_first;
    int big_5_second;
    int ibm_first;
    int ibm_second;
};

// find_ibm maps the left pair to the right one, find_big the right back.
const worked_code worked_codes[] = {
    {0xA1, 0x40, 0x89, 0x40},  // entry 1
    {0xA1, 0x7E, 0x89, 0x7E},  // 63
    {0xA1, 0xA1, 0x89, 0x80},  // 64
    {0xA1, 0xFE, 0x89, 0xDD},  // 157, last of a Big5 row
    {0xA2, 0x40, 0x89, 0xDE},  // 158
    {0xA2, 0x5E, 0x89, 0xFC},  // 188, last of an IBM 555 row
    {0xA3, 0xBF, 0x8B, 0x5F},  // 408, the last entry not moved
    {0xA3, 0xC0, 0x8B, 0xBE},  // 409, IBM 555 entry 502
    {0xA4, 0x40, 0x8C, 0x40},  // 472, IBM 555 entry 565
    {0xF9, 0xD5, 0xD3, 0xB1},  // 13,932, IBM 555 14,025
    {0xF9, 0xFE, 0xD3, 0xDA},  // 13,973, IBM 555 14,066
    {0xFE, 0xFE, 0xD7, 0xFB},  // 14,758, IBM 555 14,851
};

TEST(Ibm555Code, WorkedCodesBothWays) {
    for (const worked_code& c : worked_codes) {
        code_value first = 0;
        code_value second = 0;
        find_ibm(c.big_5_first, c.big_5_second, &first, &second);
        EXPECT_EQ(first, c.ibm_first) << std::hex << c.big_5_first << ' ' << c.big_5_second;
        EXPECT_EQ(second, c.ibm_second) << std::hex << c.big_5_first << ' ' << c.big_5_second;
        find_big(c.ibm_first, c.ibm_second, &first, &second);
        EXPECT_EQ(first, c.big_5_first) << std::hex << c.ibm_first << ' ' << c.ibm_second;
        EXPECT_EQ(second, c.big_5_second) << std::hex << c.ibm_first << ' ' << c.ibm_second;
        EXPECT_TRUE(is_mapped_ibm_555_code(c.ibm_first, c.ibm_second));
    }
}

TEST(Ibm555Code, UnmappedEntriesFallBackOntoEarlierCodes) {
    // IBM 555 8B 60 (entry 409) stands for no Big5 code; the arithmetic
    // gives A3 41, as for 8A C0 (entry 316).
    code_value first = 0;
    code_value second = 0;
    find_big(0x8B, 0x60, &first, &second);
    EXPECT_EQ(first, 0xA3);
    EXPECT_EQ(second, 0x41);
    find_big(0x8A, 0xC0, &first, &second);
    EXPECT_EQ(first, 0xA3);
    EXPECT_EQ(second, 0x41);
}

TEST(Ibm555Code, MappedGridBounds) {
    struct bound_case {
        int lead;
        int trail;
        bool mapped;
    };
    const bound_case cases[] = {
        {0x88, 0x40, false}, {0x89, 0x3F, false}, {0x89, 0x40, true},  {0x89, 0x7E, true},
        {0x89, 0x7F, false}, {0x89, 0x80, true},  {0x89, 0xFC, true},  {0x89, 0xFD, false},
        {0x89, 0xFF, false}, {0x89, -1, false},   {0x8B, 0x5F, true},  {0x8B, 0x60, false},
        {0x8B, 0xBD, false}, {0x8B, 0xBE, true},  {0xD7, 0xFB, true},  {0xD7, 0xFC, false},
        {0xD8, 0x40, false}, {0xFF, 0x40, false}, {0x89, 0x0A, false},
    };
    for (const bound_case& c : cases) {
        EXPECT_EQ(is_mapped_ibm_555_code(c.lead, c.trail), c.mapped) << std::hex << c.lead << ' '
                                                                      << c.trail;
    }
}

}  // namespace
