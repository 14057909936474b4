// vornakit-boot-test archive ROM ASSETS | KIND ROM
// KIND: multisource, legacy, handmade, multiboot, devkit.
// Boots a cartridge in libmgba, runs it for a few hundred frames and checks
// what the game reports in its EWRAM record, what it shows, and its header.
#include <cmath>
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

// The EWRAM address where each test game writes its record; every check reads 32-bit words at
// fixed offsets from it, a magic word first.
constexpr std::uint32_t record = 0x0203FF00;
// The frames run before any check; check_legacy and check_handmade bound their V-blank counts by
// it, and check_multisource requires at least half of it.
constexpr int frames = 300;
// The screen size in pixels; check_archive compares every pixel of it.
constexpr unsigned width = 240, height = 160;

// The whole file as bytes; a file that cannot be opened throws, which main turns into a message
// and exit status 1.
std::vector<unsigned char> read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read: " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One FNV-1a pass over bytes, starting from hash, so chained calls hash several buffers as if they
// were one stream.
std::uint32_t fnv1a(std::uint32_t hash, const std::vector<unsigned char>& bytes)
{
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

// A little-endian 16-bit value, or 0 when both bytes are not there, so short map or palette files
// read as zeros rather than past their end.
unsigned get16(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return at + 1 < bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0;
}

// A BGR555 colour as the renderer writes it: 8 bits a channel, the top three
// bits repeated in the low ones.
std::uint32_t screen_colour(unsigned bgr555)
{
    // Red goes to bits 3-7, green to 11-15, blue to 19-23: red 31 gives 0xF8, and the next line
    // copies its top three bits down, making 0xFF.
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
    // Palette, tiles and map hashed in that order from the FNV-1a offset basis; the game must
    // report the same value at record + 12.
    std::uint32_t hash = fnv1a(fnv1a(fnv1a(2166136261u, palette), tiles), map);
    unsigned count = 0;
    // The expected entry count is the number of .bin files in the assets folder, whatever their
    // names.
    for (const auto& entry : std::filesystem::directory_iterator(assets))
        count += entry.path().extension() == ".bin";

    // Each demo writes its own magic word, so a record from another demo, or one never written,
    // fails here first.
    checks.expect_equal(gba.read32(record), 0x31414B56, "record magic VKA1");
    checks.expect_equal(gba.read32(record + 4), 1, "status (1: archive found, picture shown)");
    checks.expect_equal(gba.read32(record + 8), count, "entries in the archive");
    checks.expect_equal(gba.read32(record + 12), hash, "FNV-1a of the unpacked palette, tiles and map");
    // The offset the game reports at record + 16 must be a multiple of 256.
    checks.expect_equal(gba.read32(record + 16) % 256, 0, "archive offset on a 256-byte step");

    unsigned wrong = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // The map is 32 entries wide, two bytes each: pixel (17, 9) is in tile column 2, row
            // 1, so its entry is number 34, at byte 68.
            unsigned entry = get16(map, ((y / 8) * 32 + x / 8) * 2);
            // The entry's low 10 bits pick the tile; a 16-colour tile is 32 bytes, 4 bytes a pixel
            // row.
            std::size_t row = (entry & 0x3FF) * 32 + (y % 8) * 4;
            // Two pixels a byte, the even x in the low nibble; a byte past the end of tiles reads
            // as index 0.
            unsigned index = row + x % 8 / 2 < tiles.size() ? tiles[row + x % 8 / 2] >> (x % 2 * 4) & 15 : 0;
            // The top four bits pick the 16-colour palette bank: entry 0x2005 with index 3 gives
            // palette colour 2 * 16 + 3 = 35.
            unsigned colour = index ? (entry >> 12) * 16 + index : 0; // 0 shows the backdrop
            std::uint32_t want = screen_colour(get16(palette, colour * 2));
            // Only the first differing pixel is reported on its own; the rest are only counted,
            // and the total is checked after the loop.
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
    // The colours the demo's source names, in BGR555, turned into the renderer's form for
    // comparing pixels.
    const std::uint32_t wall = screen_colour(24 | 6 << 5 | 2 << 10);  // WALL_COLOUR
    const std::uint32_t ball = screen_colour(31 | 31 << 5 | 0 << 10); // BALL_COLOUR

    checks.expect_equal(gba.read32(record), 0x314D4B56, "record magic VKM1");
    checks.expect_equal(gba.read32(record + 4), 1, "status (1: level shown)");
    // A main loop counter of at least 150 after 300 frames.
    checks.expect(gba.read32(record + 8) >= frames / 2, "the main loop ran at least every other frame");
    checks.expect(gba.read32(record + 12) > 0, "the tune played notes");
    checks.expect_equal(gba.read16(0x04000000), 0x1140, "DISPCNT: mode 0, BG0, sprites, 1D tiles");
    checks.expect((gba.read16(0x04000084) & 0x80) != 0, "SOUNDCNT_X: sound unit on");
    // Bits 8 and 9 of object 0's first attribute must both be set.
    checks.expect_equal(gba.read16(0x07000000) & 0x300, 0x300, "object 0 is affine, double size");
    checks.expect_equal(gba.pixel(4, 4), wall, "brick wall at the top-left corner");
    checks.expect_equal(gba.pixel(120, 80), ball, "ball at the centre of the screen");

    // The angle and OAM halfword before seven more frames; both must change during them, which
    // shows the sprite is still turning.
    std::uint16_t before = gba.read16(0x07000006);
    std::uint32_t angle = gba.read32(record + 16);
    gba.run_frames(7);
    checks.expect(gba.read32(record + 16) != angle, "the sprite's angle moves");
    checks.expect(gba.read16(0x07000006) != before, "affine matrix 0 follows the angle");
}

// The start-up code and newlib, as tests/boot/fixtures/libc.c reports them.
void check_devkit(Emulator& gba, Checks& checks)
{
    // One name per bit of the word at record + 4, bit 0 first; all eight must be set, so a word of
    // 0x7F fails only on "malloc fails past EWRAM".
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

// Top byte of an address: 0x02 EWRAM, 0x03 IWRAM, 0x08 ROM.
unsigned region(std::uint32_t address)
{
    // 0x03001234 gives 0x03; checks compare this with a memory area rather than an exact address.
    return address >> 24;
}

// The old-era demo: frames and timer ticks counted by its interrupt handlers
// through IntrTable, BIOS waits, code in IWRAM and in EWRAM overlays, strcmpi.
void check_legacy(Emulator& gba, Checks& checks)
{
    const std::uint32_t sky = screen_colour(12 | 20 << 5 | 31 << 10);   // SKY_COLOUR
    const std::uint32_t wall = screen_colour(24 | 6 << 5 | 2 << 10);    // WALL_COLOUR
    const std::uint32_t floor = screen_colour(6 | 18 << 5 | 6 << 10);   // FLOOR_COLOUR
    const std::uint32_t ball = screen_colour(31 | 31 << 5 | 0 << 10);   // BALL_COLOUR

    checks.expect_equal(gba.read32(record), 0x314C4B56, "record magic VKL1");
    checks.expect_equal(gba.read32(record + 4), 1, "status (1: level shown, interrupts on)");
    std::uint32_t vblanks = gba.read32(record + 8), ticks = gba.read32(record + 12);
    std::uint32_t turns = gba.read32(record + 16);
    // Between 290 and 300 V-blanks in 300 frames, leaving a few frames for start-up before the
    // handler counts.
    checks.expect(vblanks >= frames - 10 && vblanks <= frames,
                  "V-blank handler ran once a frame: " + std::to_string(vblanks) + " in " +
                      std::to_string(frames) + " frames");
    // Timer 2 ticks every 262144 cycles, a frame lasts 280896.
    checks.expect(std::abs(double(ticks) - vblanks * 280896.0 / 262144.0) <= 2.0,
                  "timer 2's handler ran 64 times a second: " + std::to_string(ticks) + " ticks in " +
                      std::to_string(vblanks) + " frames");
    // The loop count may trail the V-blank count by one, a turn being still under way when the
    // frames stop.
    checks.expect(turns + 1 >= vblanks && turns <= vblanks,
                  "VBlankIntrWait returned once a frame: " + std::to_string(turns) + " turns in " +
                      std::to_string(vblanks) + " frames");

    // 500 is the length of the vector (300, 400).
    checks.expect_equal(gba.read32(record + 20), 500, "vector_length(300, 400)");
    checks.expect_equal(region(gba.read32(record + 24)), 0x03, "vector_length ran from IWRAM (top byte)");
    // The EWRAM address both overlays are loaded into, read from record + 44.
    std::uint32_t slot = gba.read32(record + 44);
    checks.expect_equal(region(slot), 0x02, "the EWRAM overlay slot is in EWRAM (top byte)");
    checks.expect_equal(gba.read32(record + 28), 338350, "overlay 0: sum of squares 1..100");
    checks.expect_equal(gba.read32(record + 36), 832040, "overlay 1: Fibonacci number 30");
    // The pc each overlay recorded must lie within 256 bytes above the slot; a pc below it wraps
    // to a large unsigned difference and fails too.
    for (std::uint32_t at : {record + 32, record + 40})
        checks.expect(gba.read32(at) - slot < 0x100,
                      "an overlay ran from the shared slot 0x" + Checks::hex(slot) + ": pc 0x" +
                          Checks::hex(gba.read32(at)));
    checks.expect_equal(gba.read32(record + 48), 1, "strcmpi found LEVEL1 as Level1");
    // Four strcmpi cases, one result bit each, all expected set.
    checks.expect_equal(gba.read32(record + 52), 0xF, "strcmpi results (one bit per case)");
    checks.expect(gba.read32(record + 56) > 0, "the tune played notes");

    checks.expect_equal(gba.read16(0x04000000), 0x1140, "DISPCNT: mode 0, BG0, sprites, 1D tiles");
    checks.expect_equal(gba.pixel(4, 4), wall, "wall at the top-left corner");
    checks.expect_equal(gba.pixel(100, 20), sky, "sky under the top wall");
    checks.expect_equal(gba.pixel(60, 140), floor, "floor at the bottom");
    checks.expect_equal(gba.pixel(120, 80), ball, "ball at the centre of the screen");

    // Seven more frames must add exactly seven V-blanks and seven loop turns.
    gba.run_frames(7);
    checks.expect_equal(gba.read32(record + 8) - vblanks, 7, "V-blanks counted in 7 more frames");
    checks.expect_equal(gba.read32(record + 16) - turns, 7, "main loop turns in 7 more frames");
    std::uint32_t more = gba.read32(record + 12) - ticks;
    // Seven frames are about 7.5 timer ticks, so 7 or 8 depending on where the count stood.
    checks.expect(more == 7 || more == 8, "timer ticks in 7 more frames: " + std::to_string(more));
}

// The hand-built case: its own crt0.s (with its own interrupt handler) and
// lnkscript, thumb code calling fast.iwram.c's ARM code in IWRAM, mode 3.
void check_handmade(Emulator& gba, Checks& checks)
{
    const std::uint32_t backdrop = screen_colour(4 | 4 << 5 | 16 << 10);
    const std::uint32_t orange = screen_colour(31 | 16 << 5 | 0 << 10);
    const std::uint32_t green = screen_colour(0 | 24 << 5 | 8 << 10);

    checks.expect_equal(gba.read32(record), 0x31484B56, "record magic VKH1");
    checks.expect_equal(gba.read32(record + 4), 1, "status (1: drawn, interrupts on)");
    std::uint32_t vblanks = gba.read32(record + 8), turns = gba.read32(record + 12);
    checks.expect(vblanks >= frames - 10 && vblanks <= frames,
                  "crt0.s's handler counted a V-blank a frame: " + std::to_string(vblanks));
    // A value that reaches its RAM variable only when crt0.s copies .data from ROM.
    checks.expect_equal(gba.read32(record + 16), 0x600DDA7A, ".data copied from ROM by crt0.s");
    checks.expect_equal(region(gba.read32(record + 20)), 0x03, "fill_rect ran from IWRAM (top byte)");
    // The whole 240x160 screen plus two 64x48 boxes: 38400 + 6144 = 44544 pixels.
    checks.expect_equal(gba.read32(record + 24), 240 * 160 + 2 * 64 * 48, "pixels fill_rect wrote");

    struct Point {
        unsigned x, y;
        std::uint32_t colour;
        const char* what;
    };
    // Each box is probed at its top-left and bottom-right pixels and just outside them: orange
    // spans (16, 16) to (79, 63), green (160, 96) to (223, 143).
    for (const Point& p : {Point{8, 8, backdrop, "backdrop"}, Point{15, 15, backdrop, "backdrop"},
                           Point{16, 16, orange, "orange box"}, Point{79, 63, orange, "orange box"},
                           Point{80, 64, backdrop, "backdrop"}, Point{160, 96, green, "green box"},
                           Point{223, 143, green, "green box"}, Point{224, 144, backdrop, "backdrop"}})
        checks.expect_equal(gba.pixel(p.x, p.y), p.colour,
                            std::string(p.what) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");

    gba.run_frames(7);
    checks.expect_equal(gba.read32(record + 8) - vblanks, 7, "V-blanks counted in 7 more frames");
    checks.expect_equal(gba.read32(record + 12) - turns, 7, "main loop turns in 7 more frames");
}

// A game defining __gba_multiboot, started from the cartridge: the start-up
// code copies it to EWRAM and it runs there.
void check_multiboot(Emulator& gba, const std::vector<unsigned char>& rom, Checks& checks)
{
    checks.expect_equal(gba.read32(record), 0x31424B56, "record magic VKB1");
    checks.expect_equal(gba.read32(record + 4), 1, "status (1: drawn)");
    // The pc, main's address and a constant table must all be in EWRAM, where the copy runs.
    checks.expect_equal(region(gba.read32(record + 8)), 0x02, "main's pc (top byte)");
    checks.expect_equal(region(gba.read32(record + 12)), 0x02, "main's address (top byte)");
    checks.expect_equal(region(gba.read32(record + 16)), 0x02, "a constant table's address (top byte)");
    // Booted as a cartridge, not loaded into EWRAM by the emulator: the image
    // is in ROM, and its copy in EWRAM.
    unsigned rom_differs = 0, copy_differs = 0;
    // The first 0xC0 bytes of the file, word by word, must match both the ROM area and the copy at
    // the start of EWRAM.
    for (std::uint32_t at = 0; at + 4 <= 0xC0; at += 4) {
        // Little-endian word; the top byte is cast first so a byte of 0x80 or more shifts as
        // unsigned.
        std::uint32_t word = rom[at] | rom[at + 1] << 8 | rom[at + 2] << 16 | std::uint32_t(rom[at + 3]) << 24;
        rom_differs += gba.read32(0x08000000 + at) != word;
        copy_differs += gba.read32(0x02000000 + at) != word;
    }
    checks.expect(rom_differs == 0, "the cartridge's header is at 0x08000000 (booted from the cartridge)");
    checks.expect(copy_differs == 0, "the cartridge's header was copied to 0x02000000");

    // Four 60-pixel stripes across row 80; each is checked at its first and last column, such as 0
    // and 59 for the first.
    static const std::uint32_t stripes[4] = {
        screen_colour(31 | 0 << 5 | 0 << 10), screen_colour(0 | 31 << 5 | 0 << 10),
        screen_colour(0 | 0 << 5 | 31 << 10), screen_colour(31 | 31 << 5 | 31 << 10)};
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned x : {i * 60, i * 60 + 59})
            checks.expect_equal(gba.pixel(x, 80), stripes[i], "stripe " + std::to_string(i) + " at x " + std::to_string(x));
}

int usage()
{
    // Exit status 2 for a bad command line, apart from 1 for failed checks or errors.
    std::cerr << "usage: vornakit-boot-test archive ROM ASSETS | "
                 "multisource|legacy|handmade|multiboot|devkit ROM\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string kind = argv[1], rom = argv[2];
    // archive needs exactly the ASSETS argument too (argc 4), every other kind exactly argc 3:
    // "archive rom" alone gives true != false and shows usage.
    if ((kind == "archive") != (argc == 4) || (kind != "archive" && argc != 3))
        return usage();
    try {
        Checks checks;
        // The header is checked before the cartridge boots, into the same Checks as the later
        // expectations.
        check_header(rom, checks);
        Emulator gba(rom);
        // All checks read the state after these 300 frames; some kinds then run 7 more.
        gba.run_frames(frames);
        if (kind == "archive")
            check_archive(gba, argv[3], checks);
        else if (kind == "multisource")
            check_multisource(gba, checks);
        else if (kind == "legacy")
            check_legacy(gba, checks);
        else if (kind == "handmade")
            check_handmade(gba, checks);
        else if (kind == "multiboot")
            check_multiboot(gba, read_file(rom), checks);
        else if (kind == "devkit")
            check_devkit(gba, checks);
        else
            return usage();
        // Exit 1 when failures() reports any.
        if (checks.failures())
            return 1;
        std::cout << "boot: " << rom << ": all checks passed\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "boot: " << error.what() << "\n";
        return 1;
    }
}
