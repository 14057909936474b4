/*
 * Tests the header core: parseargs turns a command line into a request, and fixheader writes the
 * requested fields into the header of a ROM image held in memory, sets the fixed bytes and the
 * check byte, and writes the boot logo. complement and paddedsize are also checked on their own.
 * The check-byte sum and the logo CRC are recomputed here from their rules, not taken from the
 * code under test. parsed() also fails the test when parsing reports an error.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "gbafix_core.h"

namespace gbafix = tools::gbafix;

namespace {

// Neighbouring bytes differ, so comparing a byte with the copy made before shows whether fixheader
// touched it.
std::vector<unsigned char> patterned(std::size_t size)
{
    std::vector<unsigned char> rom(size);
    for (std::size_t index = 0; index < size; ++index)
        rom[index] = static_cast<unsigned char>(index * 7 + 3);
    return rom;
}

// The header's own rule: 0xA0..0xBD plus 0x19 sum to 0 modulo 256.
unsigned headersum(const std::vector<unsigned char>& rom)
{
    // The range ends before 0xBE and so includes the check byte at 0xBD. Starting from 0u keeps
    // the sum unsigned.
    return (std::accumulate(rom.begin() + 0xA0, rom.begin() + 0xBE, 0u) + 0x19) & 0xFF;
}

// CRC-16/MODBUS (reflected 0x8005, start 0xFFFF), written here from its
// definition: the boot logo's is 0xCF56.
unsigned modbuscrc(const unsigned char* data, std::size_t size)
{
    // Each byte is folded in low bit first; 0xA001 is 0x8005 with its bits reversed.
    unsigned crc = 0xFFFF;
    for (std::size_t index = 0; index < size; ++index) {
        crc ^= data[index];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The logo as the console checks it: its CRC, and its first and last bytes
// as the hardware notes give them.
void expectlogo(const std::vector<unsigned char>& rom)
{
    // 156 bytes from 0x04 end just before 0xA0, where the title starts.
    EXPECT_EQ(modbuscrc(rom.data() + 0x04, 156), 0xCF56u);
    EXPECT_EQ(rom[0x04], 0x24);
    EXPECT_EQ(rom[0x05], 0xFF);
    EXPECT_EQ(rom[0x9F], 0x07);
}

// Fails the test on any parse error but still returns the request, so the caller's checks run
// anyway.
gbafix::request parsed(const std::vector<std::string>& args)
{
    gbafix::request want;
    EXPECT_EQ(gbafix::parseargs(args, want), "");
    return want;
}

}  // namespace

TEST(GbafixHeader, SetsFieldsAndTheCheckForATableOfInputs)
{
    struct row {
        std::vector<std::string> args;
        std::string title, code, maker;
        int version;  // -1: left as it was
    };
    // A later -t wins over an earlier one, and "-v007" reads as 7. In the last row "-t" does not
    // take "-v2" as its word, so the title falls back to the file name.
    const row rows[] = {
        {{"rom", "-tTVQ_Advance", "-cTVQA", "-v1"}, "TVQ_Advance", "TVQA", "", 1},
        {{"rom", "-tABCDEFGHIJKL", "-cZZZZ", "-m01", "-v255"}, "ABCDEFGHIJKL", "ZZZZ", "01", 255},
        // -t alone: the file's name without its extension.
        {{"-v0", "-t", "rom", "-mAB"}, "rom", "", "AB", 0},
        {{"rom"}, "", "", "", -1},
        {{"rom", "-tX", "-tLAST", "-v007"}, "LAST", "", "", 7},
        // After the file, a bare option may take the next word.
        {{"rom", "-t", "TVQ_Advance", "-c", "TVQA", "-v", "1"}, "TVQ_Advance", "TVQA", "", 1},
        {{"rom", "-m", "01", "-tGLUED"}, "GLUED", "", "01", -1},
        {{"-tFIRST", "-cABCD", "rom", "-v", "9"}, "FIRST", "ABCD", "", 9},
        {{"rom", "-t", "-v2"}, "rom", "", "", 2},
    };
    for (const row& item : rows) {
        SCOPED_TRACE(item.args.back());
        std::vector<unsigned char> rom = patterned(0x200), before = rom;
        gbafix::request want = parsed(item.args);
        EXPECT_EQ(want.file, "rom");
        ASSERT_EQ(gbafix::fixheader(rom, want), "");
        if (want.title) {
            // The title field is 12 bytes, and the part after the given title is filled with NUL.
            std::string title(12, '\0');
            title.replace(0, item.title.size(), item.title);
            EXPECT_EQ(std::string(rom.begin() + 0xA0, rom.begin() + 0xAC), title);
        } else {
            EXPECT_TRUE(std::equal(rom.begin() + 0xA0, rom.begin() + 0xAC, before.begin() + 0xA0));
        }
        if (!item.code.empty())
            EXPECT_EQ(std::string(rom.begin() + 0xAC, rom.begin() + 0xB0), item.code);
        if (!item.maker.empty())
            EXPECT_EQ(std::string(rom.begin() + 0xB0, rom.begin() + 0xB2), item.maker);
        // These fixed bytes are set whatever the request holds.
        EXPECT_EQ(rom[0xB2], 0x96);
        EXPECT_EQ(rom[0xB3], 0);
        EXPECT_EQ(rom[0xB4], 0);
        // Without -v the version byte at 0xBC keeps what the image had.
        EXPECT_EQ(rom[0xBC], item.version < 0 ? before[0xBC] : item.version);
        EXPECT_EQ(headersum(rom), 0u);
        expectlogo(rom);
        // The reserved bytes after the check are zero, as the header says.
        EXPECT_EQ(rom[0xBE], 0);
        EXPECT_EQ(rom[0xBF], 0);
        // Entry branch, the reserved bytes before the version and the rest: untouched.
        for (std::size_t offset : {0x00, 0x03, 0xB5, 0xBB, 0xC0, 0x1FF})
            EXPECT_EQ(rom[offset], before[offset]) << offset;
    }
}

TEST(GbafixHeader, ComplementMatchesKnownValues)
{
    std::vector<unsigned char> rom(0xC0, 0);
    EXPECT_EQ(gbafix::complement(rom.data()), 0xE7);  // -0x19
    rom[0xB2] = 0x96;
    EXPECT_EQ(gbafix::complement(rom.data()), 0x51);  // -(0x96 + 0x19) = -0xAF
    std::fill(rom.begin() + 0xA0, rom.begin() + 0xBD, 0xFF);
    // 29 * 0xFF = 0x1CE3; -(0x1CE3 + 0x19) & 0xFF = 0x04
    EXPECT_EQ(gbafix::complement(rom.data()), 0x04);
}

TEST(GbafixHeader, ExactlyTheHeaderIsEnoughAndShorterIsAnError)
{
    // 0xC0 bytes are accepted and fixed. At 0xBF bytes fixheader returns an error and leaves the
    // vector exactly as it was.
    std::vector<unsigned char> rom(0xC0, 0x11);
    EXPECT_EQ(gbafix::fixheader(rom, {}), "");
    EXPECT_EQ(headersum(rom), 0u);
    expectlogo(rom);
    std::vector<unsigned char> shortrom(0xBF, 0x11), before = shortrom;
    EXPECT_NE(gbafix::fixheader(shortrom, {}), "");
    EXPECT_EQ(shortrom, before);
}

TEST(GbafixArgs, RejectsBadArguments)
{
    // Rejected: no arguments, no file, two files, a bare "-", a code that is not four characters
    // or a maker that is not two, a -v or -r that is missing, out of range, signed, trailed by
    // junk or too long to read, a title holding a tab or bytes above 0x7F, and a bare option whose
    // next word does not fit it.
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"-tTITLE"},
        {"rom", "other"},
        {"rom", "-"},
        {"rom", "-cABC"},
        {"rom", "-cABCDE"},
        {"rom", "-c"},
        {"rom", "-mA"},
        {"rom", "-mABC"},
        {"rom", "-v"},
        {"rom", "-v256"},
        {"rom", "-v-1"},
        {"rom", "-r"},
        {"rom", "-r-1"},
        {"rom", "-r1x"},
        {"rom", "-r", "x"},
        {"rom", "-v1x"},
        {"rom", "-v99999999999999999999"},
        {"rom", "-tTAB\tHERE"},
        {"rom", "-t\xC3\xA9t\xC3\xA9"},
        // Before the file a bare option takes no word: it is the file.
        {"-c", "ABCD"},
        {"rom", "-c", "ABC"},
        {"rom", "-t", "name", "other"},
        {"rom", "-v", "x"},
    };
    for (const auto& args : rows) {
        gbafix::request want;
        std::string error = gbafix::parseargs(args, want);
        EXPECT_NE(error, "") << (args.empty() ? "(none)" : args.back());
    }
}

TEST(GbafixEra, OptionsOfTheEraTool)
{
    struct row {
        std::vector<std::string> args;
        std::optional<std::string> title;
        int version;  // -1: not given
        bool pad;
        std::vector<std::string> ignored;
    };
    // -r sets the version: 256 gives 0 and 300 gives 44, the low byte, while a number too long to
    // read gives 255. The later of -v and -r wins. -t with a path drops the folders, whichever
    // slash is used, and the last extension, then cuts the result to 12 characters; ".hidden" is
    // kept whole.
    const row rows[] = {
        {{"game.gba", "-p", "-r1"}, std::nullopt, 1, true, {}},
        {{"-p", "-tTHIRTEEN_CHRS", "game.gba"}, "THIRTEEN_CHR", -1, true, {}},
        {{"game.gba", "-r256"}, std::nullopt, 0, false, {}},
        {{"game.gba", "-r300"}, std::nullopt, 44, false, {}},
        {{"game.gba", "-r99999999999999999999999"}, std::nullopt, 255, false, {}},
        {{"game.gba", "-r", "7"}, std::nullopt, 7, false, {}},
        {{"game.gba", "-v3", "-r4"}, std::nullopt, 4, false, {}},
        {{"game.gba", "-t"}, "game", -1, false, {}},
        {{"-t", "gbarom\\Flappy.Bird.gba"}, "Flappy.Bird", -1, false, {}},
        {{"-t", "out/a_very_long_name.gba"}, "a_very_long_", -1, false, {}},
        {{"-t", "noext"}, "noext", -1, false, {}},
        {{"-tX", "-t", ".hidden"}, ".hidden", -1, false, {}},
        {{"-t", "-tLAST", "game.gba"}, "LAST", -1, false, {}},
        // What it does not know is passed over, never taken for the file.
        {{"-z", "game.gba", "--title=x", "-pad"}, std::nullopt, -1, false, {"-z", "--title=x", "-pad"}},
    };
    for (const row& item : rows) {
        SCOPED_TRACE(item.args.front() + " " + item.args.back());
        gbafix::request want = parsed(item.args);
        // The file is never a word made only of dashes, so unknown options are not taken for it.
        EXPECT_NE(want.file.find_first_not_of("-"), std::string::npos);
        EXPECT_EQ(want.title, item.title);
        if (item.version < 0)
            EXPECT_FALSE(want.version);
        else
            EXPECT_EQ(want.version, static_cast<unsigned>(item.version));
        EXPECT_EQ(want.pad, item.pad);
        EXPECT_EQ(want.ignored, item.ignored);
    }
}

TEST(GbafixEra, PadsToTheNextPowerOfTwoNeverUnderTheHeader)
{
    // With padding the size rounds up to a power of two, never below 256, and sizes already at a
    // power of two stay as they are. Without padding every size is left unchanged.
    const std::pair<std::uint64_t, std::uint64_t> rows[] = {
        {0, 256},         {1, 256},         {191, 256},         {192, 256},
        {256, 256},       {257, 512},       {1000, 1024},       {1024, 1024},
        {0x8001, 0x10000}, {(1u << 20) - 1, 1u << 20}, {32u << 20, 32u << 20},
    };
    for (const auto& [size, padded] : rows) {
        EXPECT_EQ(gbafix::paddedsize(size, true), padded) << size;
        EXPECT_EQ(gbafix::paddedsize(size, false), size) << size;
    }
}

TEST(GbafixEra, AShortFileIsFilledUpToTheHeaderWithPadding)
{
    // An image shorter than the header: with -p, fixheader grows it only to 0xC0, filling the new
    // bytes with 0xFF before the fields are written.
    std::vector<unsigned char> rom(0xB8, 0x11);
    gbafix::request want = parsed({"rom", "-p", "-tSHORT"});
    ASSERT_EQ(gbafix::fixheader(rom, want), "");
    ASSERT_EQ(rom.size(), 0xC0u);
    EXPECT_EQ(std::string(rom.begin() + 0xA0, rom.begin() + 0xAC), std::string("SHORT\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(rom[0x00], 0x11);
    EXPECT_EQ(rom[0xB7], 0x11);  // the last byte of the file is kept
    // 0xB8 to 0xBB are bytes the fixer does not write, so they keep the 0xFF fill.
    EXPECT_EQ(rom[0xB8], 0xFF);  // the pad shows through where no field is written
    EXPECT_EQ(rom[0xBB], 0xFF);
    EXPECT_EQ(rom[0xBE], 0);
    EXPECT_EQ(rom[0xBF], 0);
    EXPECT_EQ(rom[0xB2], 0x96);
    EXPECT_EQ(headersum(rom), 0u);
    expectlogo(rom);
}
