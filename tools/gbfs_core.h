// GBFS archives: a 32-byte header, a directory sorted by name, the objects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools::gbfs {

constexpr char magic[16] = {'P', 'i', 'n', 'E', 'i', 'g', 'h', 't', 'G', 'B', 'F', 'S',
                            '\x0D', '\x0A', '\x1A', '\x0A'};
constexpr std::size_t headersize = 32, entrysize = 32, namesize = 24, alignment = 16;
constexpr std::size_t maxentries = 65535;
constexpr std::uint64_t maxtotal = 0xFFFFFFFF;

// One directory entry before and after placement.
struct entry {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t offset = 0;
};

// Sorts `entries` by name in byte order (what readers' memcmp/strcmp binary
// search expects) and gives each object a 16-byte aligned offset after the
// directory. Returns "" or an error: an empty, over-long (> 24 bytes) or
// repeated name, too many entries, an archive over 4 GiB.
std::string layout(std::vector<entry>& entries, std::uint32_t& total);

// Where an archive goes, first byte to last. Each call returns false to
// stop the writing.
class sink {
public:
    virtual ~sink() = default;
    virtual bool bytes(const unsigned char* data, std::size_t size) = 0;
    virtual bool zeros(std::size_t count) = 0;
    // The entries[index].size bytes of the object of entries[index].
    virtual bool object(std::size_t index) = 0;
};

// Sends the archive of `entries`, as placed by layout() with `total`, to
// `out`: header, directory, then each object after the zeros that align
// it, then the zeros up to `total`. Memory stays flat whatever the sizes.
// False when `out` stopped it.
bool write(const std::vector<entry>& entries, std::uint32_t total, sink& out);

struct object {
    std::string name;
    std::vector<unsigned char> data;
};

// The whole archive for `objects`, in any order. Returns "" or an error as
// layout() does; `archive` is only set on success.
std::string build(const std::vector<object>& objects, std::vector<unsigned char>& archive);

// What gbfs shows of an archive: one line per object, in directory order,
// "name (size bytes)".
std::string listing(std::span<const entry> entries);
// A name as the listing and the warnings show it: control bytes as \xHH,
// a backslash as \\.
std::string shown(const std::string& name);

// The name an input file is stored under: its path without the folder.
std::string storedname(const std::string& path);

}  // namespace tools::gbfs
