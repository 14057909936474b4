#include <gtest/gtest.h>

#include <random>

#include "gbalz_core.h"

namespace gbalz = tools::gbalz;

namespace {

using bytes = std::vector<unsigned char>;

bytes randombytes(std::size_t size, unsigned seed, int alphabet = 256)
{
    std::mt19937 generator(seed);
    bytes data(size);
    for (unsigned char& byte : data)
        byte = static_cast<unsigned char>(generator() % alphabet);
    return data;
}

// Compresses, checks the stream's shape, decodes it again.
bytes roundtrip(const bytes& input, gbalz::streaminfo* info = nullptr)
{
    bytes stream, output;
    EXPECT_EQ(gbalz::compress(input, stream), "");
    EXPECT_GE(stream.size(), 4u);
    EXPECT_EQ(stream.size() % 4, 0u);
    EXPECT_EQ(stream[0], 0x10);
    EXPECT_EQ(stream[1] | stream[2] << 8 | stream[3] << 16, static_cast<int>(input.size()));
    gbalz::streaminfo seen;
    EXPECT_EQ(gbalz::decompress(stream, output, &seen), "");
    // The VRAM routine writes halfwords: distance 1 would read a byte
    // that is not in memory yet.
    if (seen.references > 0)
        EXPECT_GE(seen.shortestdistance, 2u);
    if (info)
        *info = seen;
    return output;
}

}  // namespace

TEST(GbalzRoundTrip, SizesAroundBlockAndWindowBoundaries)
{
    for (std::size_t size : {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 18, 19, 35, 36, 37, 4095, 4096,
                             4097, 4098, 8193}) {
        for (int alphabet : {2, 256}) {
            bytes input = randombytes(size, static_cast<unsigned>(size), alphabet);
            EXPECT_EQ(roundtrip(input), input) << size << " bytes of " << alphabet << " values";
        }
    }
}

TEST(GbalzRoundTrip, RunsAndRepeatsCompressWithoutDistanceOne)
{
    bytes zeros(100000, 0);
    gbalz::streaminfo info;
    EXPECT_EQ(roundtrip(zeros, &info), zeros);
    EXPECT_GT(info.references, 0u);
    EXPECT_EQ(info.shortestdistance, 2u);

    bytes pattern;
    for (int index = 0; index < 20000; ++index)
        pattern.push_back(static_cast<unsigned char>("abcabcabd"[index % 9]));
    EXPECT_EQ(roundtrip(pattern), pattern);

    // A run split by a far copy of earlier data: references up to 4096 back.
    bytes far = randombytes(4096, 7);
    bytes head(far.begin(), far.begin() + 40);
    far.insert(far.end(), head.begin(), head.end());
    EXPECT_EQ(roundtrip(far, &info), far);
    EXPECT_GT(info.references, 0u);

    bytes stream;
    ASSERT_EQ(gbalz::compress(zeros, stream), "");
    EXPECT_LT(stream.size(), zeros.size() / 7);
}

TEST(GbalzRoundTrip, SameInputGivesTheSameBytes)
{
    bytes input = randombytes(50000, 3, 4);
    bytes first, second;
    ASSERT_EQ(gbalz::compress(input, first), "");
    ASSERT_EQ(gbalz::compress(input, second), "");
    EXPECT_EQ(first, second);
}

TEST(GbalzRoundTrip, RefusesSixteenMebibytes)
{
    bytes input(0x1000000, 0), stream = {9};
    EXPECT_NE(gbalz::compress(input, stream), "");
    EXPECT_EQ(stream, bytes{9});
    input.pop_back();
    bytes output;
    ASSERT_EQ(gbalz::compress(input, stream), "");
    ASSERT_EQ(gbalz::decompress(stream, output), "");
    EXPECT_EQ(output.size(), 0xFFFFFFu);
}

TEST(GbalzDecode, ReadsAHandMadeStream)
{
    // "ab", then 4 bytes from 2 back, then "c", then 3 from 5 back;
    // a flag byte with its unused bits clear, and zero padding.
    const bytes stream = {0x10, 10, 0, 0, 0b0010'1000, 'a', 'b', 0x10, 0x01, 'c', 0x00, 0x04, 0};
    bytes output;
    gbalz::streaminfo info;
    ASSERT_EQ(gbalz::decompress(stream, output, &info), "");
    EXPECT_EQ(std::string(output.begin(), output.end()), "ababab" "c" "aba");
    EXPECT_EQ(info.references, 2u);
    EXPECT_EQ(info.shortestdistance, 2u);
}

TEST(GbalzDecode, RejectsBrokenStreams)
{
    const std::vector<bytes> rows = {
        {},
        {0x10, 1, 0},
        {0x11, 1, 0, 0, 0, 'a'},                // wrong type
        {0x10, 2, 0, 0, 0, 'a'},                // ends early
        {0x10, 3, 0, 0, 0x80, 0x00, 0x00},      // reference before the start
        {0x10, 3, 0, 0, 0x40, 'a', 0x00, 0x00}, // three bytes past a size of three
        {0x10, 4, 0, 0, 0x40, 'a', 0x00},       // reference cut short
    };
    for (const bytes& stream : rows) {
        bytes output = {42};
        EXPECT_NE(gbalz::decompress(stream, output), "") << stream.size();
        EXPECT_EQ(output, bytes{42});
    }
}
