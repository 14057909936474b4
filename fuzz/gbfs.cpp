// gbfs's archive builder on arbitrary objects, read back as a game would:
// header, a directory sorted by name, each object at a 16-byte aligned
// offset holding its bytes. Refusals happen exactly for empty, over-long
// and repeated names.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "gbfs_core.h"

using namespace tools::gbfs;

namespace {

// Reads a little-endian value of the given width: bytes 0x10 0x02 at `at` give 0x0210.
std::uint32_t get(const std::vector<unsigned char>& a, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes; i-- > 0;)
        value = value << 8 | a[at + i];
    return value;
}

// Records: one byte name length, the name, one byte data length, the data.
std::vector<object> objectsfrom(const std::uint8_t* data, std::size_t size)
{
    // Each record always yields an object, even when the input ends mid-record; its name is at
    // most 31 characters, because of the modulo, and may be empty when the length byte is a
    // multiple of 32.
    std::vector<object> objects;
    std::size_t at = 0;
    while (at < size) {
        std::size_t namelength = data[at++] % 32;
        object item;
        for (; namelength > 0 && at < size; --namelength, ++at)
            item.name += data[at] ? static_cast<char>(data[at]) : '0';  // file names hold no NUL
        std::size_t datalength = at < size ? data[at++] : 0;
        for (; datalength > 0 && at < size; --datalength, ++at)
            item.data.push_back(data[at]);
        objects.push_back(std::move(item));
    }
    return objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<object> objects = objectsfrom(data, size);
    // The expected verdict is worked out apart from build: an empty name, one longer than
    // namesize, or a second use of a name makes the set unacceptable.
    bool acceptable = true;
    std::set<std::string> names;
    for (const object& item : objects)
        if (item.name.empty() || item.name.size() > namesize || !names.insert(item.name).second)
            acceptable = false;
    std::vector<unsigned char> archive;
    std::string error = build(objects, archive);
    check(error.empty() == acceptable, "refused a good set or took a bad one");
    if (!error.empty()) {
        check(archive.empty(), "an archive made although refused");
        return 0;
    }
    check(archive.size() >= headersize + entrysize * objects.size(), "archive too short");
    check(std::memcmp(archive.data(), magic, sizeof magic) == 0, "magic");
    // The header holds the total length as 4 bytes at offset 16, the directory offset as 2 bytes
    // at 20 and the entry count as 2 bytes at 22.
    check(get(archive, 16, 4) == archive.size(), "total length");
    check(get(archive, 20, 2) == headersize, "directory offset");
    check(get(archive, 22, 2) == objects.size(), "entry count");
    check(archive.size() % alignment == 0, "total not aligned");
    std::string previous;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::size_t at = headersize + i * entrysize;
        std::string name(reinterpret_cast<const char*>(&archive[at]), namesize);
        // A name that fills the whole field has no NUL; the min with the size keeps it whole.
        name.resize(std::min(name.find('\0'), name.size()));
        // Strictly ascending raw fields also prove that no name appears twice in the directory.
        check(i == 0 || std::memcmp(&archive[at - entrysize], &archive[at], namesize) < 0,
              "directory not sorted by name");
        std::uint32_t length = get(archive, at + namesize, 4), offset = get(archive, at + namesize + 4, 4);
        check(offset % alignment == 0, "object not aligned");
        check(offset >= headersize + entrysize * objects.size(), "object inside the directory");
        // Widening to 64 bits keeps offset plus length from wrapping past 32 bits.
        check(std::uint64_t{offset} + length <= archive.size(), "object past the end");
        // The names were checked to be unique, so the name finds exactly the object that was
        // stored under it.
        auto found = std::find_if(objects.begin(), objects.end(),
                                  [&](const object& o) { return o.name == name; });
        check(found != objects.end(), "a name nobody gave");
        check(found->data.size() == length &&
                  std::equal(found->data.begin(), found->data.end(), archive.begin() + offset),
              "object bytes differ");
    }
    return 0;
}
