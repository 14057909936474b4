/*
 * Reads the first 0xC0 bytes of a cartridge file and compares its header fields with fixed values.
 * Each mismatch is recorded in Checks instead of stopping, so one run names every wrong field. The
 * boot logo is checked through its CRC rather than byte for byte, and the complement byte is
 * recomputed from the bytes it covers.
 */
#include "header.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// CRC-16/MODBUS: reflected polynomial 0xA001, start 0xFFFF, no final XOR.
unsigned crc16_modbus(const unsigned char* bytes, std::size_t size)
{
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1;
    }
    return crc;
}

} // namespace

void check_header(const std::string& rom, Checks& checks)
{
    std::ifstream file(rom, std::ios::binary);
    std::vector<unsigned char> h(0xC0);
    // A file of fewer than 0xC0 bytes fails this read: one failure is recorded and no field is
    // checked, since h would hold unread bytes.
    if (!file.read(reinterpret_cast<char*>(h.data()), std::streamsize(h.size()))) {
        checks.expect(false, "cartridge shorter than its header: " + rom);
        return;
    }
    checks.expect_equal(h[3], 0xEA, "entry at 0x00 is an ARM branch (condition byte)");
    // The console compares the logo byte for byte; the same bytes head the
    // next generation's cartridges, whose header stores their CRC.
    checks.expect_equal(crc16_modbus(&h[0x04], 0xA0 - 0x04), 0xCF56,
                        "CRC-16/MODBUS of the boot logo at 0x04-0x9F");
    // The length 12 keeps the trailing NUL, which the literal alone would cut off at 11
    // characters.
    checks.expect(std::string(h.begin() + 0xA0, h.begin() + 0xAC) == std::string("TVQ_Advance\0", 12),
                  "title at 0xA0 is TVQ_Advance, NUL-padded");
    checks.expect(std::string(h.begin() + 0xAC, h.begin() + 0xB0) == "TVQA",
                  "game code at 0xAC is TVQA");
    checks.expect_equal(h[0xB2], 0x96, "fixed byte at 0xB2");
    checks.expect_equal(h[0xBC], 1, "software version at 0xBC (-v1)");
    unsigned sum = 0;
    for (unsigned at = 0xA0; at <= 0xBC; ++at)
        sum += h[at];
    // The stored byte must make the sum of 0xA0..0xBC, plus 0x19, plus itself, come to 0 modulo
    // 256: a sum of 0x100 wants (0 - 0x100 - 0x19) & 0xFF = 0xE7.
    checks.expect_equal(h[0xBD], (0u - sum - 0x19) & 0xFF, "complement check at 0xBD");
}
