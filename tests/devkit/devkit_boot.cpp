// devkit-boot ROM [FRAMES]
// Boots a fixture cartridge of this suite in libmgba and reads the record the
// fixture keeps at 0x0203FF00: it checks itself from inside the cartridge and
// sets one bit per failed check (fixtures/record.h). Prints the record's
// values; fails unless the fixture finished with no failed check.
// devkit-boot --logo ROM: the boot logo and fixed byte the start-up object
// puts in the header, before any header tool has run.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator.h"

namespace {

constexpr std::uint32_t record = 0x0203FF00;
constexpr std::uint32_t magic = 0x31544B56; // "VKT1"
constexpr int values = 8;

// CRC-16/MODBUS of the 156 logo bytes is 0xCF56.
int check_logo(const std::string& rom)
{
    std::ifstream file(rom, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() < 0xC0) {
        std::cerr << "devkit-boot: " << rom << " is shorter than a header\n";
        return 1;
    }
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0x04; i < 0xA0; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1;
    }
    int failures = 0;
    if (crc != 0xCF56) {
        std::cerr << "devkit-boot: logo CRC-16/MODBUS 0x" << std::hex << crc << ", expected 0xcf56\n";
        ++failures;
    }
    if (bytes[0xB2] != 0x96) {
        std::cerr << "devkit-boot: 0x" << std::hex << int(bytes[0xB2]) << " at 0xB2, expected 0x96\n";
        ++failures;
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--logo")
        return check_logo(argv[2]);
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: devkit-boot ROM [FRAMES] | --logo ROM\n";
        return 2;
    }
    try {
        Emulator gba(argv[1]);
        gba.run_frames(argc == 3 ? std::atoi(argv[2]) : 120);
        std::uint32_t got = gba.read32(record), done = gba.read32(record + 4),
                      failed = gba.read32(record + 8);
        std::cout << "values:";
        for (int i = 0; i < values; ++i)
            std::cout << " 0x" << std::hex << gba.read32(record + 12 + 4 * i);
        std::cout << "\n";
        if (got != magic) {
            std::cerr << "devkit-boot: no record (magic 0x" << std::hex << got << "): the fixture did not start\n";
            return 1;
        }
        if (done != 1) {
            std::cerr << "devkit-boot: the fixture did not finish\n";
            return 1;
        }
        if (failed) {
            std::cerr << "devkit-boot: failed checks (bits of fixtures/*.c): 0x" << std::hex << failed << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "devkit-boot: " << error.what() << "\n";
        return 1;
    }
}
