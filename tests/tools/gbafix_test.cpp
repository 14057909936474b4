#include <gtest/gtest.h>

#include <numeric>

#include "gbafix_core.h"

namespace gbafix = tools::gbafix;

namespace {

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
    return (std::accumulate(rom.begin() + 0xA0, rom.begin() + 0xBE, 0u) + 0x19) & 0xFF;
}

// CRC-16/MODBUS (reflected 0x8005, start 0xFFFF), written here from its
// definition: the boot logo's is 0xCF56.
unsigned modbuscrc(const unsigned char* data, std::size_t size)
{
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
    EXPECT_EQ(modbuscrc(rom.data() + 0x04, 156), 0xCF56u);
    EXPECT_EQ(rom[0x04], 0x24);
    EXPECT_EQ(rom[0x05], 0xFF);
    EXPECT_EQ(rom[0x9F], 0x07);
}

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
    const row rows[] = {
        {{"rom", "-tTVQ_Advance", "-cTVQA", "-v1"}, "TVQ_Advance", "TVQA", "", 1},
        {{"rom", "-tABCDEFGHIJKL", "-cZZZZ", "-m01", "-v255"}, "ABCDEFGHIJKL", "ZZZZ", "01", 255},
        {{"-v0", "-t", "rom", "-mAB"}, "", "", "AB", 0},
        {{"rom"}, "", "", "", -1},
        {{"rom", "-tX", "-tLAST", "-v007"}, "LAST", "", "", 7},
        // After the file, a bare option may take the next word.
        {{"rom", "-t", "TVQ_Advance", "-c", "TVQA", "-v", "1"}, "TVQ_Advance", "TVQA", "", 1},
        {{"rom", "-m", "01", "-tGLUED"}, "GLUED", "", "01", -1},
        {{"-tFIRST", "-cABCD", "rom", "-v", "9"}, "FIRST", "ABCD", "", 9},
        {{"rom", "-t", "-v2"}, "", "", "", 2},
    };
    for (const row& item : rows) {
        SCOPED_TRACE(item.args.back());
        std::vector<unsigned char> rom = patterned(0x200), before = rom;
        gbafix::request want = parsed(item.args);
        EXPECT_EQ(want.file, "rom");
        ASSERT_EQ(gbafix::fixheader(rom, want), "");
        if (want.title) {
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
        EXPECT_EQ(rom[0xB2], 0x96);
        EXPECT_EQ(rom[0xB3], 0);
        EXPECT_EQ(rom[0xB4], 0);
        EXPECT_EQ(rom[0xBC], item.version < 0 ? before[0xBC] : item.version);
        EXPECT_EQ(headersum(rom), 0u);
        expectlogo(rom);
        // Entry branch, reserved bytes and the rest: untouched.
        for (std::size_t offset : {0x00, 0x03, 0xB5, 0xBB, 0xBE, 0xBF, 0xC0, 0x1FF})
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
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"-tTITLE"},
        {"rom", "other"},
        {"rom", "-x"},
        {"rom", "-"},
        {"rom", "-tTHIRTEEN_CHRS"},
        {"rom", "-cABC"},
        {"rom", "-cABCDE"},
        {"rom", "-c"},
        {"rom", "-mA"},
        {"rom", "-mABC"},
        {"rom", "-v"},
        {"rom", "-v256"},
        {"rom", "-v-1"},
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
