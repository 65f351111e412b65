// The kst command's one number syntax: what it takes and refuses, and whole numbers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/number_text.h"

namespace kst::tools {
namespace {

// Holds the number parser to one syntax from both sides, with spellings it must take and near
// misses it must refuse, then ties parsing to printing by value. Whole numbers are judged by value
// and range instead of spelling.
TEST(NumberText, TakesJsonNumbersOnly) {
    for (const char* number : {"0", "-0", "12", "-12", "0.5", "1e3", "1E3", "1e+3", "2.5e-3", "86400.0000000001"}) {
        EXPECT_TRUE(isNumberText(number)) << number;
    }
    for (const char* other : {"", "-", "+4", "0x10", "010", ".5", "5.", "1e", "1e+", "inf", "-inf", "nan", " 1",
                              "1 ", "1,5", "1_000", "0b1", "1e3x"}) {
        EXPECT_FALSE(isNumberText(other)) << other;
        EXPECT_FALSE(parseNumber(other)) << other;
    }
    EXPECT_EQ(parseNumber("2.5e-3"), 2.5e-3);
    EXPECT_EQ(numberText(86400.0000000001), "86400.0000000001");
}

TEST(NumberText, WholeNumbersAreWholeInAnyForm) {
    EXPECT_EQ(parseWholeNumber("1e3"), 1000);
    EXPECT_EQ(parseWholeNumber("-7"), -7);
    EXPECT_EQ(parseWholeNumber("20.0"), 20);
    // 2.5 and 1e-1 have fractions, 1e19 lies outside a signed 64-bit integer (about 9.2e18), and
    // 1e999 overflows a double.
    for (const char* other : {"2.5", "1e-1", "1e19", "-1e19", "1e999", "0x10"}) {
        EXPECT_EQ(parseWholeNumber(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace kst::tools
