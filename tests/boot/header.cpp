#include "header.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

void check_header(const std::string& rom, Checks& checks)
{
    std::ifstream file(rom, std::ios::binary);
    std::vector<unsigned char> h(0xC0);
    if (!file.read(reinterpret_cast<char*>(h.data()), std::streamsize(h.size()))) {
        checks.expect(false, "cartridge shorter than its header: " + rom);
        return;
    }
    checks.expect_equal(h[3], 0xEA, "entry at 0x00 is an ARM branch (condition byte)");
    checks.expect(std::string(h.begin() + 0xA0, h.begin() + 0xAC) == std::string("TVQ_Advance\0", 12),
                  "title at 0xA0 is TVQ_Advance, NUL-padded");
    checks.expect(std::string(h.begin() + 0xAC, h.begin() + 0xB0) == "TVQA",
                  "game code at 0xAC is TVQA");
    checks.expect_equal(h[0xB2], 0x96, "fixed byte at 0xB2");
    checks.expect_equal(h[0xBC], 1, "software version at 0xBC (-v1)");
    unsigned sum = 0x19;
    for (unsigned at = 0xA0; at <= 0xBD; ++at)
        sum += h[at];
    checks.expect_equal(sum & 0xFF, 0, "bytes 0xA0-0xBD plus 0x19, modulo 256 (complement check)");
}
