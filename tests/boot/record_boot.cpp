// vornakit-record-boot ROM VALUE COLOUR
// Boots a cartridge that a batch file built (the integration suite's small
// game, or the old-era demo) and checks its header as the console does, the
// record it keeps at 0x0203FF00 (magic "VKC1", status 1, VALUE) and the
// colour (BGR555) of the pixel at the centre of the screen.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "checks.h"
#include "emulator.h"
#include "header.h"

namespace {

constexpr std::uint32_t record = 0x0203FF00;
constexpr std::uint32_t magic = 0x31434B56;  // "VKC1"

std::uint32_t screen_colour(unsigned bgr555)
{
    std::uint32_t c = (bgr555 << 3 & 0xF8) | (bgr555 << 6 & 0xF800) | (bgr555 << 9 & 0xF80000);
    return c | (c >> 5 & 0x070707);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: vornakit-record-boot ROM VALUE COLOUR\n";
        return 2;
    }
    const std::string rom = argv[1];
    const std::uint32_t value = std::strtoul(argv[2], nullptr, 0);
    const unsigned colour = std::strtoul(argv[3], nullptr, 0);
    try {
        Checks checks;
        check_header(rom, checks);
        Emulator gba(rom);
        gba.run_frames(120);
        checks.expect_equal(gba.read32(record), magic, "record magic VKC1");
        checks.expect_equal(gba.read32(record + 4), 1, "status (1: drawn)");
        checks.expect_equal(gba.read32(record + 8), value, "the value the game computed");
        checks.expect_equal(gba.pixel(120, 80), screen_colour(colour), "colour at the centre of the screen");
        if (checks.failures())
            return 1;
        std::cout << "boot: " << rom << ": all checks passed\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "boot: " << error.what() << "\n";
        return 1;
    }
}
