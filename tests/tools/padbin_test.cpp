/*
 * Tests padbin's two helpers. parsemultiple reads a number the way strtoul does with base 0, but
 * rejects zero, signs, spaces, trailing junk and anything beyond 64 bits, and leaves the output
 * alone on error. paddingfor gives the bytes needed to reach the next multiple, and refuses
 * padding that is too large.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "padbin_core.h"

namespace padbin = tools::padbin;

// Read as C's strtoul(text, NULL, 0) reads it: checked against strtoull.
TEST(PadbinMultiple, ReadsHexOctalAndDecimalAsStrtoul)
{
    // "0256" is octal: 2*64 + 5*8 + 6 = 174, and "0400" is 256.
    const std::pair<std::string, std::uint64_t> rows[] = {
        {"1", 1},       {"256", 256},  {"0x100", 256}, {"0X100", 256},
        {"0xfF", 255},  {"0400", 256}, {"0256", 174},  {"07", 7},
        {"18446744073709551615", 18446744073709551615ull},
        {"0xFFFFFFFFFFFFFFFF", 18446744073709551615ull},
        {"01777777777777777777777", 18446744073709551615ull}};
    for (const auto& [text, expected] : rows) {
        std::uint64_t value = 0;
        EXPECT_EQ(padbin::parsemultiple(text, value), "") << text;
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(value, std::strtoull(text.c_str(), nullptr, 0)) << text;
    }
}

TEST(PadbinMultiple, RejectsJunkZeroSignsAndOverflow)
{
    // "08" fails because 8 is not an octal digit; " 12" fails although strtoul would skip the
    // space; the last four are each one past 2^64 - 1 or beyond it.
    for (std::string text : {"", "0", "000", "0x0", "0x", "0X", "-1", "+4", "12x", "x12", " 12",
                             "12 ", "08", "0400x", "0x1g", "0xx1", "1e3",
                             "18446744073709551616", "0x10000000000000000",
                             "02000000000000000000000", "99999999999999999999999"}) {
        std::uint64_t value = 77;
        EXPECT_NE(padbin::parsemultiple(text, value), "") << text;
        EXPECT_EQ(value, 77u) << text;
    }
}

TEST(PadbinPadding, BringsSizesAroundAMultipleUpToIt)
{
    struct row {
        std::uint64_t size, multiple, padding;
    };
    // For example, with 7 and 3, 7 % 3 = 1, so 3 - 1 = 2 bytes; an exact multiple needs 0.
    const row rows[] = {
        {0, 256, 0},   {1, 256, 255}, {255, 256, 1}, {256, 256, 0},   {257, 256, 255},
        {511, 256, 1}, {512, 256, 0}, {5, 1, 0},     {7, 3, 2},       {9, 3, 0},
        {1, 1u << 30, (1u << 30) - 1},               {(1u << 30) + 1, 1u << 30, (1u << 30) - 1},
    };
    for (const row& item : rows) {
        std::uint64_t padding = 99;
        EXPECT_EQ(padbin::paddingfor(item.size, item.multiple, padding), "");
        EXPECT_EQ(padding, item.padding) << item.size << " to " << item.multiple;
        EXPECT_EQ((item.size + padding) % item.multiple, 0u);
    }
}

TEST(PadbinPadding, RefusesAbsurdPaddingInsteadOfAllocatingIt)
{
    // With a size of 1, these multiples need at least 2^30 + 1 bytes of padding, while 2^30 - 1 is
    // accepted above.
    for (std::uint64_t multiple : {(std::uint64_t{1} << 30) + 2, std::uint64_t{1} << 40,
                                   std::uint64_t{18446744073709551615ull}}) {
        std::uint64_t padding = 99;
        EXPECT_NE(padbin::paddingfor(1, multiple, padding), "") << multiple;
        EXPECT_EQ(padding, 99u);
    }
    // A file already at the multiple needs nothing, however large N is.
    std::uint64_t padding = 99;
    EXPECT_EQ(padbin::paddingfor(0, std::uint64_t{1} << 40, padding), "");
    EXPECT_EQ(padding, 0u);
}
