#include <gtest/gtest.h>

#include "mapping/translation_table.h"

TEST(EntryNumbers, Placeholder) { EXPECT_EQ(row_94_entry_number(0xA1, 0xA1), 1); }
