// vornakit-boot-test archive ROM ASSETS | multisource ROM | devkit ROM
// Boots a cartridge in libmgba, runs it for a few hundred frames and checks
// what the game reports in its EWRAM record, what it shows, and its header.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "checks.h"
#include "emulator.h"
#include "header.h"

namespace {

constexpr std::uint32_t record = 0x0203FF00;
constexpr int frames = 300;
constexpr unsigned width = 240, height = 160;

std::vector<unsigned char> read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read: " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t fnv1a(std::uint32_t hash, const std::vector<unsigned char>& bytes)
{
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

unsigned get16(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return at + 1 < bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0;
}

// A BGR555 colour as the renderer writes it: 8 bits a channel, the top three
// bits repeated in the low ones.
std::uint32_t screen_colour(unsigned bgr555)
{
    std::uint32_t c = (bgr555 << 3 & 0xF8) | (bgr555 << 6 & 0xF800) | (bgr555 << 9 & 0xF80000);
    return c | (c >> 5 & 0x070707);
}

// The picture the archive demo must show: its map, tiles and palette drawn on
// background 0 (16-colour tiles, 32x32 map), straight from the plain assets.
void check_archive(Emulator& gba, const std::filesystem::path& assets, Checks& checks)
{
    auto palette = read_file(assets / "palette.bin");
    auto tiles = read_file(assets / "tiles.bin");
    auto map = read_file(assets / "map.bin");
    std::uint32_t hash = fnv1a(fnv1a(fnv1a(2166136261u, palette), tiles), map);
    unsigned count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets))
        count += entry.path().extension() == ".bin";

    checks.expect_equal(gba.read32(record), 0x31414B56, "record magic VKA1");
    checks.expect_equal(gba.read32(record + 4), 1, "status (1: archive found, picture shown)");
    checks.expect_equal(gba.read32(record + 8), count, "entries in the archive");
    checks.expect_equal(gba.read32(record + 12), hash, "FNV-1a of the unpacked palette, tiles and map");
    checks.expect_equal(gba.read32(record + 16) % 256, 0, "archive offset on a 256-byte step");

    unsigned wrong = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            unsigned entry = get16(map, ((y / 8) * 32 + x / 8) * 2);
            std::size_t row = (entry & 0x3FF) * 32 + (y % 8) * 4;
            unsigned index = row + x % 8 / 2 < tiles.size() ? tiles[row + x % 8 / 2] >> (x % 2 * 4) & 15 : 0;
            unsigned colour = index ? (entry >> 12) * 16 + index : 0; // 0 shows the backdrop
            std::uint32_t want = screen_colour(get16(palette, colour * 2));
            if (gba.pixel(x, y) != want && wrong++ == 0)
                checks.expect_equal(gba.pixel(x, y), want,
                                    "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        }
    checks.expect(wrong == 0, std::to_string(wrong) + " of the screen's pixels differ from the assets");
}

// The multi-source demo: level 1 on background 0, a turning ball sprite at the
// centre, sound on, a tune playing.
void check_multisource(Emulator& gba, Checks& checks)
{
    const std::uint32_t wall = screen_colour(24 | 6 << 5 | 2 << 10);  // WALL_COLOUR
    const std::uint32_t ball = screen_colour(31 | 31 << 5 | 0 << 10); // BALL_COLOUR

    checks.expect_equal(gba.read32(record), 0x314D4B56, "record magic VKM1");
    checks.expect_equal(gba.read32(record + 4), 1, "status (1: level shown)");
    checks.expect(gba.read32(record + 8) >= frames / 2, "the main loop ran at least every other frame");
    checks.expect(gba.read32(record + 12) > 0, "the tune played notes");
    checks.expect_equal(gba.read16(0x04000000), 0x1140, "DISPCNT: mode 0, BG0, sprites, 1D tiles");
    checks.expect((gba.read16(0x04000084) & 0x80) != 0, "SOUNDCNT_X: sound unit on");
    checks.expect_equal(gba.read16(0x07000000) & 0x300, 0x300, "object 0 is affine, double size");
    checks.expect_equal(gba.pixel(4, 4), wall, "brick wall at the top-left corner");
    checks.expect_equal(gba.pixel(120, 80), ball, "ball at the centre of the screen");

    std::uint16_t before = gba.read16(0x07000006);
    std::uint32_t angle = gba.read32(record + 16);
    gba.run_frames(7);
    checks.expect(gba.read32(record + 16) != angle, "the sprite's angle moves");
    checks.expect(gba.read16(0x07000006) != before, "affine matrix 0 follows the angle");
}

// The start-up code and newlib, as tests/boot/fixtures/libc.c reports them.
void check_devkit(Emulator& gba, Checks& checks)
{
    static const char* const names[] = {
        ".data copied to IWRAM",   ".bss cleared",
        "constructor ran",         "malloc gave EWRAM past end",
        "snprintf formats",        "IWRAM code runs from IWRAM",
        ".ewram copied to EWRAM", "malloc fails past EWRAM",
    };
    checks.expect_equal(gba.read32(record), 0x31444B56, "record magic VKD1");
    std::uint32_t passed = gba.read32(record + 4);
    for (unsigned bit = 0; bit < std::size(names); ++bit)
        checks.expect((passed >> bit & 1) != 0, std::string("start-up check failed: ") + names[bit]);
}

int usage()
{
    std::cerr << "usage: vornakit-boot-test archive ROM ASSETS | multisource ROM | devkit ROM\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string kind = argv[1], rom = argv[2];
    if ((kind == "archive") != (argc == 4) || (kind != "archive" && argc != 3))
        return usage();
    try {
        Checks checks;
        check_header(rom, checks);
        Emulator gba(rom);
        gba.run_frames(frames);
        if (kind == "archive")
            check_archive(gba, argv[3], checks);
        else if (kind == "multisource")
            check_multisource(gba, checks);
        else if (kind == "devkit")
            check_devkit(gba, checks);
        else
            return usage();
        if (checks.failures())
            return 1;
        std::cout << "boot: " << rom << ": all checks passed\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "boot: " << error.what() << "\n";
        return 1;
    }
}
