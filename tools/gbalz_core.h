// The GBA BIOS LZ77 format (type 0x10), as LZ77UnCompWram/Vram read it.
//
// Header: 0x10, then the decompressed size in 24 bits, little-endian.
// Then blocks: a flag byte, most significant bit first, and up to eight
// items: a literal byte (bit clear) or a two-byte back-reference (bit set):
//   byte0 = (length - 3) << 4 | (distance - 1) >> 8, byte1 = (distance - 1)
// copying `length` (3..18) bytes from `distance` (1..4096) bytes back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools::gbalz {

constexpr std::size_t maxinput = 0xFFFFFF;
constexpr std::size_t minlength = 3, maxlength = 18;
// The VRAM routine writes 16 bits at a time, so the byte one back may not
// be in memory yet: our streams never refer to distance 1.
constexpr std::size_t mindistance = 2, maxdistance = 4096;

// Compresses `input` (under 16 MiB) into a stream padded with zeros to a
// multiple of 4 bytes. Deterministic: greedy longest match, nearest first.
// Returns "" or an error; `output` is only set on success.
std::string compress(std::span<const unsigned char> input, std::vector<unsigned char>& output);

// What a decoded stream held, for checks.
struct streaminfo {
    std::size_t references = 0;
    std::size_t shortestdistance = 0;  // 0 when there is no reference
};

// Decodes a whole stream. Trailing bytes after the last item are allowed
// (padding); a truncated stream, a reference before the start or past the
// announced size, or a wrong type byte is an error. Returns "" or an error.
std::string decompress(std::span<const unsigned char> stream, std::vector<unsigned char>& output,
                       streaminfo* info = nullptr);

}  // namespace tools::gbalz
