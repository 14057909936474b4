/*
 * Lays out and emits GBFS archives. layout() checks the names, sorts the entries by byte order and
 * gives each object a 16-byte aligned offset after the directory. write() then streams the header,
 * the directory in pieces, and each object with its padding into a sink. build() runs both steps
 * into memory through memorysink, which keeps its own name-sorted list of the objects so that
 * directory position and object data line up. listing() and shown() render names with escapes, and
 * storedname() strips the folder.
 */
#include <algorithm>
#include <cstring>

#include "gbfs_core.h"
#include "wildcard.h"

namespace tools::gbfs {

namespace {

// Rounds up to a multiple of 16, so 33 becomes 48 and 48 stays 48. It works in 64 bits, so a value
// near 4 GiB does not wrap here.
std::uint64_t alignup(std::uint64_t value)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Little-endian: 0x1234 is written as 0x34, then 0x12. The casts drop any bits above 16.
void put16(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

// Writes as two little-endian halves, so 0x11223344 comes out as 44 33 22 11.
void put32(unsigned char* out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out + 2, value >> 16);
}

// Builds in memory: the objects come from `byname`, in directory order.
class memorysink : public sink {
public:
    // `byname` must be in the same order that layout() gave `entries`, so object(index) sends the
    // data of entries[index]. Both references must outlive the sink.
    memorysink(std::vector<unsigned char>& out, const std::vector<const gbfs::object*>& byname)
        : out(out), byname(byname)
    {
    }
    bool bytes(const unsigned char* data, std::size_t size) override
    {
        out.insert(out.end(), data, data + size);
        return true;
    }
    bool zeros(std::size_t count) override
    {
        out.resize(out.size() + count, 0);
        return true;
    }
    bool object(std::size_t index) override
    {
        const std::vector<unsigned char>& data = byname[index]->data;
        out.insert(out.end(), data.begin(), data.end());
        return true;
    }

private:
    std::vector<unsigned char>& out;
    const std::vector<const gbfs::object*>& byname;
};

}  // namespace

// The checks run before anything moves, so on an error the entries may be unsorted and only partly
// placed.
std::string layout(std::vector<entry>& entries, std::uint32_t& total)
{
    if (entries.size() > maxentries)
        return "more than 65535 files: " + std::to_string(entries.size());
    for (const entry& item : entries) {
        if (item.name.empty())
            return "empty file name";
        if (item.name.size() > namesize)
            return "name longer than 24 bytes: " + item.name;
    }
    // std::string compares as unsigned bytes, like memcmp. A pattern's
    // matches usually come in this order already: then nothing moves.
    auto byname = [](const entry& a, const entry& b) { return a.name < b.name; };
    if (!std::is_sorted(entries.begin(), entries.end(), byname))
        std::stable_sort(entries.begin(), entries.end(), byname);
    // After the sort, equal names are neighbours, so one pass over adjacent pairs finds any
    // repeat.
    for (std::size_t index = 1; index < entries.size(); ++index)
        if (entries[index].name == entries[index - 1].name)
            return "two inputs have the same name: " + entries[index].name;
    // Placement starts after the header and the directory. With sizes 5 and 20 that is 32 + 2*32 =
    // 96. The first object goes at 96 and ends at 101, the second goes at alignup(101) = 112 and
    // ends at 132, and the total is 144.
    std::uint64_t end = headersize + entrysize * std::uint64_t{entries.size()};
    for (entry& item : entries) {
        std::uint64_t offset = alignup(end);
        // The size is tested alone first, so that offset + size cannot wrap even for an absurd
        // size.
        if (item.size > maxtotal || offset + item.size > maxtotal)
            return "archive larger than 4 GiB at: " + item.name;
        item.offset = static_cast<std::uint32_t>(offset);
        end = offset + item.size;
    }
    // The trailing padding counts too. 0xFFFFFFFF is not a multiple of 16, so the last object must
    // end by 0xFFFFFFF0.
    if (alignup(end) > maxtotal)
        return "archive larger than 4 GiB";
    total = static_cast<std::uint32_t>(alignup(end));
    return "";
}

// Expects entries as placed by layout(), which keeps every size and the total within 32 bits for
// the casts below.
bool write(const std::vector<entry>& entries, std::uint32_t total, sink& out)
{
    // The directory goes out in pieces, so tens of thousands of entries
    // never take memory of their own (each new page costs a fault).
    constexpr std::size_t piece = 2048;
    // The header sits at the front: magic at bytes 0 to 15, total at 16, header size at 20, entry
    // count at 22, and bytes 24 to 31 left zero.
    std::vector<unsigned char> head(headersize + entrysize * std::min(entries.size(), piece), 0);
    std::memcpy(head.data(), magic, sizeof magic);
    put32(&head[16], total);
    put16(&head[20], headersize);
    put16(&head[22], static_cast<std::uint32_t>(entries.size()));
    std::size_t used = headersize;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // The buffer has room for the header plus 2048 entries. Once it is flushed, writing
        // restarts at 0, so each later piece carries 2049 entries.
        if (used == head.size()) {
            if (!out.bytes(head.data(), used))
                return false;
            used = 0;
        }
        unsigned char* at = &head[used];
        // The buffer is reused, so each entry is cleared first. A name under 24 bytes ends in
        // zeros, while a 24-byte name has no terminator.
        std::memset(at, 0, entrysize);
        std::memcpy(at, entries[index].name.data(), entries[index].name.size());
        put32(at + namesize, static_cast<std::uint32_t>(entries[index].size));
        put32(at + namesize + 4, entries[index].offset);
        used += entrysize;
    }
    if (!out.bytes(head.data(), used))
        return false;
    std::uint64_t end = headersize + entrysize * std::uint64_t{entries.size()};
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // Offsets rise in directory order, so each gap from the previous end (from the directory's
        // end, for the first) is zero or more.
        if (!out.zeros(static_cast<std::size_t>(entries[index].offset - end)) || !out.object(index))
            return false;
        end = entries[index].offset + entries[index].size;
    }
    return out.zeros(static_cast<std::size_t>(total - end));
}

// layout()'s stable sort and the stable sort of pointers below put the objects in the same order.
// Since layout() rejects repeated names, ties cannot mix them up.
std::string build(const std::vector<object>& objects, std::vector<unsigned char>& archive)
{
    std::vector<entry> entries;
    for (const object& item : objects)
        entries.push_back({item.name, item.data.size(), 0});
    std::uint32_t total = 0;
    std::string error = layout(entries, total);
    if (!error.empty())
        return error;
    std::vector<const object*> byname;
    for (const object& item : objects)
        byname.push_back(&item);
    std::stable_sort(byname.begin(), byname.end(),
                     [](const object* a, const object* b) { return a->name < b->name; });

    std::vector<unsigned char> out;
    // The final size is known, so the buffer is reserved once and the appends do not reallocate.
    out.reserve(total);
    memorysink into(out, byname);
    // memorysink never returns false, so write() cannot stop part way here.
    write(entries, total, into);
    archive = std::move(out);
    return "";
}

// A name as the listing shows it: a control byte (an ESC would drive the
// terminal, a newline would make two lines of one file) as \xHH, and so a
// backslash as \\, so every shown name reads back one way.
static void appendshown(std::string& text, const std::string& name)
{
    // Bytes from 0x80 up pass through unchanged. Only bytes below 0x20, DEL and the backslash are
    // rewritten.
    auto plain = [](unsigned char c) { return c >= 0x20 && c != 0x7F && c != '\\'; };
    if (std::all_of(name.begin(), name.end(), plain)) {
        text += name;
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        if (plain(c)) {
            text += static_cast<char>(c);
        } else if (c == '\\') {
            text += "\\\\";
        } else {
            // An ESC, 0x1B, appears as \x1B, and a newline as \x0A.
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
}

std::string shown(const std::string& name)
{
    std::string text;
    appendshown(text, name);
    return text;
}

std::string listing(std::span<const entry> entries)
{
    std::string text;
    // The reservation guesses one name plus a short size per line. A longer line only makes the
    // string grow.
    text.reserve(entries.size() * (namesize + 16));
    for (const entry& item : entries) {
        appendshown(text, item.name);
        text += " (";
        text += std::to_string(item.size);
        // The suffix agrees with the count: "(1 byte)", but "(0 bytes)".
        text += item.size == 1 ? " byte)\n" : " bytes)\n";
    }
    return text;
}

std::string storedname(const std::string& path)
{
    return std::string(lastcomponent(path));
}

}  // namespace tools::gbfs
