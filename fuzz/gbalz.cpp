// gbalz on arbitrary bytes: decompressing anything never crashes and never
// gives more than the stream announces; compressing and decompressing gives
// the input back, never with a distance-1 reference (VRAM-safe), padded to
// a multiple of four bytes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzzcheck.h"
#include "gbalz_core.h"

using namespace tools::gbalz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const unsigned char> input(data, size);
    std::vector<unsigned char> decoded;
    if (decompress(input, decoded).empty()) {
        check(size >= 4, "a stream without a header accepted");
        std::size_t announced = data[1] | data[2] << 8 | data[3] << 16;
        check(decoded.size() == announced, "decoded size is not the announced size");
    }

    std::vector<unsigned char> stream, back;
    check(compress(input, stream).empty(), "compress refused a small input");
    check(stream.size() % 4 == 0, "stream not padded to 4 bytes");
    streaminfo info;
    check(decompress(stream, back, &info).empty(), "our own stream does not decode");
    check(back.size() == size && std::equal(back.begin(), back.end(), data), "round trip differs");
    check(info.references == 0 || info.shortestdistance >= mindistance, "distance-1 reference");
    return 0;
}
