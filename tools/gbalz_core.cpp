/*
 * Compresses into and decodes the BIOS LZ77 stream described in the header. compress walks the
 * input greedily. At each position, finder::longest follows a chain of earlier positions with the
 * same three-byte hash and keeps the longest allowed match. The resulting literal or reference
 * goes under the current flag byte, and every position it covers is then inserted so later
 * searches can reach back to it. decompress replays the items and checks each one against the data
 * already produced and the announced size.
 */
#include <algorithm>

#include "gbalz_core.h"

namespace tools::gbalz {

namespace {

// The head table has 2^16 slots.
constexpr std::size_t hashbits = 16;
// Bounds the search on inputs with many equal prefixes; deterministic.
constexpr std::size_t maxchain = 1024;
// Ends a chain and marks an empty slot.
constexpr std::int32_t none = -1;

std::size_t hash3(const unsigned char* at)
{
    std::uint32_t value = at[0] | at[1] << 8 | at[2] << 16;
    // Keeps the top hashbits bits of the 32-bit product, a slot in 0..65535; callers make sure
    // three bytes exist at `at`.
    return (value * 2654435761u) >> (32 - hashbits);
}

struct match {
    std::size_t length = 0, distance = 0;
};

// head holds the newest position in each slot and previous links each position to the older one
// before it. Positions go in increasing order, so every chain runs nearest first. int32 holds any
// position, as input is at most 0xFFFFFF bytes.
class finder {
public:
    explicit finder(std::span<const unsigned char> input)
        : data(input), head(std::size_t{1} << hashbits, none), previous(input.size(), none)
    {
    }

    // Records position `at` so later searches can refer back to it.
    void insert(std::size_t at)
    {
        // The last two positions have no three bytes to hash, so they never enter a chain.
        if (at + minlength > data.size())
            return;
        std::size_t slot = hash3(&data[at]);
        previous[at] = head[slot];
        head[slot] = static_cast<std::int32_t>(at);
    }

    match longest(std::size_t at) const
    {
        match best;
        if (at + minlength > data.size())
            return best;
        // Near the end the match is cut to what is left: 5 bytes left gives a limit of 5.
        std::size_t limit = std::min(maxlength, data.size() - at);
        std::int32_t candidate = head[hash3(&data[at])];
        for (std::size_t steps = 0; candidate != none && steps < maxchain; ++steps) {
            std::size_t from = static_cast<std::size_t>(candidate);
            std::size_t distance = at - from;
            // Chains run nearest first, so every older candidate is farther still.
            if (distance > maxdistance)
                break;
            // Distance 1 is skipped, but the chain goes on to older positions.
            if (distance >= mindistance) {
                std::size_t length = 0;
                // A match may run on past `at` into bytes it copies itself, which the decoder
                // replays byte by byte.
                while (length < limit && data[from + length] == data[at + length])
                    ++length;
                // Strictly longer only, so of equal lengths the nearer match stays.
                if (length > best.length) {
                    best = {length, distance};
                    if (length == limit)
                        break;
                }
            }
            candidate = previous[from];
        }
        // Equal hashes can hide different bytes, so a match of 0 to 2 bytes falls back to a
        // literal.
        if (best.length < minlength)
            best = {};
        return best;
    }

private:
    std::span<const unsigned char> data;
    std::vector<std::int32_t> head, previous;
};

}  // namespace

std::string compress(std::span<const unsigned char> input, std::vector<unsigned char>& output)
{
    if (input.size() > maxinput)
        return "input is 16 MiB or larger";
    std::vector<unsigned char> out = {0x10, static_cast<unsigned char>(input.size()),
                                      static_cast<unsigned char>(input.size() >> 8),
                                      static_cast<unsigned char>(input.size() >> 16)};
    finder search(input);
    std::size_t at = 0, flagbyte = 0;
    // Starting at 8 opens a flag byte before the first item.
    int items = 8;
    while (at < input.size()) {
        if (items == 8) {
            flagbyte = out.size();
            out.push_back(0);
            items = 0;
        }
        match found = search.longest(at);
        std::size_t step = 1;
        if (found.length >= minlength) {
            out[flagbyte] |= static_cast<unsigned char>(0x80 >> items);
            std::size_t code = found.distance - 1;
            // Length 5, distance 300: the code is 299 = 0x12B, so the bytes are 0x21 and 0x2B.
            out.push_back(static_cast<unsigned char>((found.length - minlength) << 4 | code >> 8));
            out.push_back(static_cast<unsigned char>(code & 0xFF));
            step = found.length;
        } else {
            out.push_back(input[at]);
        }
        // Every covered position goes in, so later matches can start inside this one.
        for (std::size_t index = 0; index < step; ++index)
            search.insert(at + index);
        at += step;
        ++items;
    }
    // 13 bytes become 16.
    out.resize((out.size() + 3) / 4 * 4, 0);
    output = std::move(out);
    return "";
}

std::string decompress(std::span<const unsigned char> stream, std::vector<unsigned char>& output,
                       streaminfo* info)
{
    if (stream.size() < 4)
        return "stream shorter than its header";
    if (stream[0] != 0x10)
        return "not an LZ77 stream (type byte is not 0x10)";
    std::size_t size = stream[1] | stream[2] << 8 | stream[3] << 16;
    std::vector<unsigned char> out;
    // A header may announce far more than the items can hold (a flag byte
    // and eight references give at most 144 bytes from 17).
    out.reserve(std::min(size, stream.size() / 17 * 144 + 144));
    streaminfo seen;
    std::size_t at = 4;
    // Bytes left over once the announced size is reached are never read.
    while (out.size() < size) {
        if (at >= stream.size())
            return "stream ends early";
        unsigned flags = stream[at++];
        // Stops in the middle of a flag byte when the output is full.
        for (int bit = 7; bit >= 0 && out.size() < size; --bit) {
            if (!(flags >> bit & 1)) {
                if (at >= stream.size())
                    return "stream ends early";
                out.push_back(stream[at++]);
                continue;
            }
            if (at + 2 > stream.size())
                return "stream ends early";
            std::size_t length = (stream[at] >> 4) + minlength;
            std::size_t distance = ((stream[at] & 0x0F) << 8 | stream[at + 1]) + 1;
            at += 2;
            if (distance > out.size())
                return "reference before the start of the output";
            if (out.size() + length > size)
                return "reference past the announced size";
            // Byte by byte: a copy may overlap what it is writing.
            for (std::size_t index = 0; index < length; ++index)
                out.push_back(out[out.size() - distance]);
            ++seen.references;
            // Starts at 0, so the first reference always sets it.
            if (seen.shortestdistance == 0 || distance < seen.shortestdistance)
                seen.shortestdistance = distance;
        }
    }
    output = std::move(out);
    if (info)
        *info = seen;
    return "";
}

}  // namespace tools::gbalz
