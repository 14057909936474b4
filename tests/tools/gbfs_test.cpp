/*
 * Tests the GBFS archive code against a separate reader that walks the 32-byte header, the
 * directory of 32-byte entries and the object data, checking each field before it uses it. build
 * makes a whole archive in memory, layout gives a list of entries their offsets and the archive's
 * total size, and write streams the laid-out archive to a sink one object at a time in directory
 * order. The tests cover byte-order sorting of names, 16-byte alignment, identical output for any
 * input order, the size and count limits, and failing calls that leave their output untouched.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gbfs_core.h"

namespace gbfs = tools::gbfs;

namespace {

// Reads size bytes starting at at as a little-endian number, beginning with the highest byte and
// shifting each lower byte in below it; for example, bytes 0x20 0x00 at 20 give 32. Callers must
// already know that at + size lies inside data.
std::uint32_t le(const std::vector<unsigned char>& data, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int index = size - 1; index >= 0; --index)
        value = value << 8 | data[at + index];
    return value;
}

// One directory entry as read back: the name up to its first NUL, the stated offset, and a copy of
// the object's bytes.
struct parsedobject {
    std::string name;
    std::uint32_t offset;
    std::vector<unsigned char> data;
};

// A reader written from the format, not from the writer: every field is
// checked where a game's reader would trust it.
std::vector<parsedobject> readarchive(const std::vector<unsigned char>& archive)
{
    std::vector<parsedobject> objects;
    EXPECT_GE(archive.size(), 32u);
    // Returns before any header read, so a short buffer is reported rather than read out of
    // bounds.
    if (archive.size() < 32)
        return objects;
    EXPECT_EQ(std::memcmp(archive.data(), "PinEightGBFS\r\n\x1a\n", 16), 0);
    EXPECT_EQ(le(archive, 16, 4), archive.size());
    // The halfword at 20 is where the directory starts, which is directly after the 32-byte
    // header.
    EXPECT_EQ(le(archive, 20, 2), 32u);
    for (std::size_t at = 24; at < 32; ++at)
        EXPECT_EQ(archive[at], 0) << at;
    // The count is 16 bits wide, so a directory holds at most 65535 entries.
    std::uint32_t count = le(archive, 22, 2);
    // dataend starts at the end of the directory and then grows to the furthest byte any object
    // reaches, so each object must start at or after all earlier data: no overlaps, and objects
    // stored in directory order.
    std::size_t dataend = 32 + 32 * std::size_t{count};
    EXPECT_LE(dataend, archive.size());
    if (dataend > archive.size())
        return objects;
    for (std::uint32_t index = 0; index < count; ++index) {
        std::size_t at = 32 + 32 * std::size_t{index};
        std::string name(reinterpret_cast<const char*>(&archive[at]), 24);
        // With no NUL, find returns npos and all 24 bytes stay in the name, which is how a
        // full-length name is stored.
        name = name.substr(0, name.find('\0'));
        std::uint32_t length = le(archive, at + 24, 4), offset = le(archive, at + 28, 4);
        EXPECT_EQ(offset % 16, 0u) << name;
        EXPECT_GE(offset, dataend) << name << ": overlaps the directory or an earlier object";
        // The sum is taken in 64 bits so that a huge offset plus a length cannot wrap to a small
        // value and pass.
        EXPECT_LE(std::uint64_t{offset} + length, archive.size()) << name;
        if (std::uint64_t{offset} + length > archive.size())
            return objects;
        if (!objects.empty())
            EXPECT_LT(std::memcmp(&archive[at - 32], &archive[at], 24), 0) << name;
        objects.push_back(
            {name, offset, {archive.begin() + offset, archive.begin() + offset + length}});
        dataend = std::max<std::size_t>(dataend, offset + length);
    }
    return objects;
}

std::vector<unsigned char> bytesof(const std::string& text)
{
    return {text.begin(), text.end()};
}

}  // namespace

TEST(GbfsArchive, LayoutReadsBackSortedAlignedAndWhole)
{
    // Given out of order, with sizes of 17, 1, 0 and 33 bytes that fall just past or short of
    // 16-byte steps, and a name of exactly 24 bytes.
    const std::vector<gbfs::object> inputs = {
        {"title.lz", bytesof("0123456789abcdefX")},
        {"Zeta", bytesof("z")},
        {"empty.bin", {}},
        {"a", bytesof(std::string(33, 'a'))},
        {"_under", bytesof("u")},
        {"abcdefghijklmnopqrstuvwx", bytesof("exactly twenty-four")},
    };
    std::vector<unsigned char> archive;
    ASSERT_EQ(gbfs::build(inputs, archive), "");
    std::vector<parsedobject> objects = readarchive(archive);
    // Byte order: capitals before '_' before small letters.
    std::vector<std::string> names;
    for (const parsedobject& item : objects)
        names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "_under", "a",
                                               "abcdefghijklmnopqrstuvwx", "empty.bin",
                                               "title.lz"}));
    for (const parsedobject& item : objects) {
        auto match = std::find_if(inputs.begin(), inputs.end(),
                                  [&](const gbfs::object& in) { return in.name == item.name; });
        ASSERT_NE(match, inputs.end());
        EXPECT_EQ(item.data, match->data) << item.name;
    }
    // The 24-byte name runs into the length field with no terminator.
    std::size_t at = 32 + 32 * 3;
    EXPECT_EQ(std::memcmp(&archive[at], "abcdefghijklmnopqrstuvwx", 24), 0);
    // 19 is the length of "exactly twenty-four".
    EXPECT_EQ(le(archive, at + 24, 4), 19u);
    // The archive ends padded to a multiple of 16.
    EXPECT_EQ(archive.size() % 16, 0u);
}

TEST(GbfsArchive, OrderOfInputsDoesNotChangeTheBytes)
{
    std::vector<gbfs::object> inputs = {
        {"b", bytesof("bb")}, {"a", bytesof("a")}, {"c", bytesof("ccc")}};
    std::vector<unsigned char> first, second;
    ASSERT_EQ(gbfs::build(inputs, first), "");
    // build sorts the names itself, so reversing the inputs must not change one byte.
    std::reverse(inputs.begin(), inputs.end());
    ASSERT_EQ(gbfs::build(inputs, second), "");
    EXPECT_EQ(first, second);
}

// More entries than the directory is written in at once: every entry and
// object still lands where the directory says.
TEST(GbfsArchive, ThousandsOfObjectsReadBack)
{
    std::vector<gbfs::object> inputs;
    for (std::size_t index = 0; index < 5000; ++index) {
        // Names run from obj4999.bin down to obj0.bin, and the data is the first index % 9
        // characters of the name, so sizes cycle from 0 to 8.
        std::string name = "obj" + std::to_string(4999 - index) + ".bin";
        inputs.push_back({name, bytesof(name.substr(0, index % 9))});
    }
    std::vector<unsigned char> archive;
    ASSERT_EQ(gbfs::build(inputs, archive), "");
    std::vector<parsedobject> objects = readarchive(archive);
    ASSERT_EQ(objects.size(), inputs.size());
    // std::string's operator< compares bytes, the same order the archive uses.
    std::sort(inputs.begin(), inputs.end(),
              [](const gbfs::object& a, const gbfs::object& b) { return a.name < b.name; });
    for (std::size_t index = 0; index < objects.size(); ++index) {
        EXPECT_EQ(objects[index].name, inputs[index].name) << index;
        EXPECT_EQ(objects[index].data, inputs[index].data) << index;
    }
}

TEST(GbfsArchive, EmptyArchiveIsJustAValidHeader)
{
    std::vector<unsigned char> archive;
    ASSERT_EQ(gbfs::build({}, archive), "");
    EXPECT_EQ(archive.size(), 32u);
    EXPECT_TRUE(readarchive(archive).empty());
    EXPECT_EQ(le(archive, 22, 2), 0u);
}

TEST(GbfsArchive, RejectsBadNamesAndLeavesOutputAlone)
{
    // A 25-byte name, one over the limit; a duplicate that is not next to its twin in the input;
    // and an empty name.
    const std::vector<std::vector<gbfs::object>> rows = {
        {{"abcdefghijklmnopqrstuvwxy", bytesof("25 bytes")}},
        {{"same.bin", bytesof("1")}, {"other", {}}, {"same.bin", bytesof("2")}},
        {{"", bytesof("no name")}},
    };
    for (const auto& inputs : rows) {
        // Preset so that any write to it on failure shows up.
        std::vector<unsigned char> archive = {1, 2, 3};
        EXPECT_NE(gbfs::build(inputs, archive), "") << inputs.front().name;
        EXPECT_EQ(archive, (std::vector<unsigned char>{1, 2, 3}));
    }
}

TEST(GbfsLayout, EnforcesTheFieldLimits)
{
    std::uint32_t total = 0;
    // All sizes are zero, so the total is just the header plus 65535 entries of 32 bytes.
    std::vector<gbfs::entry> many(65535);
    for (std::size_t index = 0; index < many.size(); ++index)
        many[index].name = std::to_string(index);
    EXPECT_EQ(gbfs::layout(many, total), "");
    EXPECT_EQ(total, 32u + 32u * 65535u);
    many.push_back({"extra", 0, 0});
    EXPECT_NE(gbfs::layout(many, total), "");

    // Sizes only: nothing this large is ever allocated.
    std::vector<gbfs::entry> fits = {{"a", 0xFFFFFFFFull - 64 - 15, 0}};
    EXPECT_EQ(gbfs::layout(fits, total), "");
    EXPECT_EQ(total, 0xFFFFFFF0u);
    // One object of 2^32 - 1 bytes, two of 2 GiB whose sum passes 32 bits, and a size of 2^36.
    for (std::vector<gbfs::entry> over :
         {std::vector<gbfs::entry>{{"a", 0xFFFFFFFFull, 0}},
          std::vector<gbfs::entry>{{"a", 0x80000000ull, 0}, {"b", 0x80000000ull, 0}},
          std::vector<gbfs::entry>{{"a", 0x1'0000'0000'0ull, 0}}})
        EXPECT_NE(gbfs::layout(over, total), "") << over.size();
}

TEST(GbfsNames, StoredWithoutTheirFolderWhicheverSeparator)
{
    EXPECT_EQ(gbfs::storedname("lz/title.lz"), "title.lz");
    EXPECT_EQ(gbfs::storedname("lz\\title.lz"), "title.lz");
    EXPECT_EQ(gbfs::storedname("C:\\game\\lz/mixed.lz"), "mixed.lz");
    EXPECT_EQ(gbfs::storedname("plain"), "plain");
}

namespace {

// Records what write() asks of its sink, and can refuse one object.
class recorder : public gbfs::sink {
public:
    bool bytes(const unsigned char* data, std::size_t size) override
    {
        calls.push_back("bytes " + std::to_string(size));
        out.insert(out.end(), data, data + size);
        return true;
    }
    bool zeros(std::size_t count) override
    {
        calls.push_back("zeros " + std::to_string(count));
        out.insert(out.end(), count, 0);
        return true;
    }
    bool object(std::size_t index) override
    {
        calls.push_back("object " + std::to_string(index));
        // Refuses before writing anything, so out holds only what came before.
        if (index == refuse)
            return false;
        out.insert(out.end(), sizes[index], static_cast<unsigned char>('A' + index));
        return true;
    }
    std::vector<std::uint64_t> sizes;
    // SIZE_MAX never equals an index, so by default nothing is refused.
    std::size_t refuse = SIZE_MAX;
    std::vector<std::string> calls;
    std::vector<unsigned char> out;
};

}  // namespace

// What the tool streams to disk: objects asked for one by one in directory
// order, the zeros that align each, nothing after a refusal.
TEST(GbfsWrite, StreamsInDirectoryOrderAndStopsAtARefusal)
{
    std::vector<gbfs::entry> entries = {{"c", 1, 0}, {"a", 16, 0}, {"b", 0, 0}, {"d", 33, 0}};
    std::uint32_t total = 0;
    // layout sorts entries to a, b, c, d and sets their offsets, so the sizes are copied only
    // after it and their indices follow directory order.
    ASSERT_EQ(gbfs::layout(entries, total), "");
    recorder sink;
    for (const gbfs::entry& item : entries)
        sink.sizes.push_back(item.size);
    // The header and four entries, 32 + 4 * 32 = 160 bytes, are written in a single call. c ends
    // at 177 and d at 225, so 15 zeros are needed after each to reach 192 and 240.
    ASSERT_TRUE(gbfs::write(entries, total, sink));
    // a (16) at 160, b (0) at 176, c (1) at 176, d (33) at 192, padded to 240.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"bytes 160", "zeros 0", "object 0", "zeros 0",
                                                    "object 1", "zeros 0", "object 2", "zeros 15",
                                                    "object 3", "zeros 15"}));
    std::vector<parsedobject> objects = readarchive(sink.out);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[3].name, "d");
    EXPECT_EQ(objects[3].data, std::vector<unsigned char>(33, 'D'));
    // objects[0] is a, the sink's index 0, so its bytes are 'A'.
    EXPECT_EQ(objects[0].data, std::vector<unsigned char>(16, 'A'));

    recorder refusing;
    refusing.sizes = sink.sizes;
    refusing.refuse = 1;
    // Refusing index 1 ends the stream right after that object call, with no padding after it.
    EXPECT_FALSE(gbfs::write(entries, total, refusing));
    EXPECT_EQ(refusing.calls, (std::vector<std::string>{"bytes 160", "zeros 0", "object 0",
                                                        "zeros 0", "object 1"}));
}
