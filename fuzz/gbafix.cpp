// gbafix's argument parser and header fixer on arbitrary input: lines of
// arguments, a NUL, then the ROM bytes. A fixed header always passes the
// complement check, carries the boot logo, holds what was asked, and no
// byte outside the logo and the header fields changes; a ROM too short for
// a header is refused untouched, or with -p grown to it with 0xFF.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "gbafix_core.h"

using namespace tools::gbafix;

namespace {

bool changeable(std::size_t offset)
{
    return (offset >= logooffset && offset < logooffset + logosize) || (offset >= titleoffset && offset < makeroffset + makersize) || offset == fixedoffset ||
           offset == unitoffset || offset == deviceoffset || offset == versionoffset ||
           offset == checkoffset || offset == reservedoffset || offset == reservedoffset + 1;
}

void expectfield(const std::vector<unsigned char>& rom, std::size_t offset, std::size_t size,
                 const std::string& text)
{
    for (std::size_t i = 0; i < size; ++i)
        check(rom[offset + i] == (i < text.size() ? static_cast<unsigned char>(text[i]) : 0),
              "a header field does not hold what was asked");
}

// CRC-16/MODBUS: the boot logo's is 0xCF56.
unsigned modbuscrc(const unsigned char* data, std::size_t size)
{
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t cut = text.find('\0');
    std::vector<std::string> args;
    std::string argtext = text.substr(0, cut);
    for (std::size_t start = 0; start <= argtext.size();) {
        std::size_t end = argtext.find('\n', start);
        if (end == std::string::npos)
            end = argtext.size();
        args.push_back(argtext.substr(start, end - start));
        start = end + 1;
    }
    request want;
    std::string error = parseargs(args, want);
    if (!error.empty())
        return 0;
    check(!want.file.empty() || std::find(args.begin(), args.end(), "") != args.end(),
          "a request without its file");
    if (want.title)
        check(want.title->size() <= titlesize, "title too long");
    if (want.gamecode)
        check(want.gamecode->size() == codesize, "game code not 4 characters");
    if (want.version)
        check(*want.version <= 255, "version past a byte");

    std::vector<unsigned char> rom(data + (cut == std::string::npos ? size : cut + 1), data + size);
    std::vector<unsigned char> before = rom;
    error = fixheader(rom, want);
    if (before.size() < headersize && !want.pad) {
        check(!error.empty() && rom == before, "a short ROM accepted or changed");
        return 0;
    }
    check(error.empty(), "a full header refused");
    check(rom.size() == std::max(before.size(), headersize), "the ROM changed size");
    check(paddedsize(before.size(), want.pad) >= rom.size(), "padding shorter than the header");
    // A short ROM grown to the header is grown with 0xFF.
    before.resize(rom.size(), padfill);
    unsigned sum = 0x19;
    for (std::size_t i = titleoffset; i <= checkoffset; ++i)
        sum += rom[i];
    check((sum & 0xFF) == 0, "complement check fails");
    check(rom[fixedoffset] == fixedvalue, "fixed byte not 0x96");
    check(rom[reservedoffset] == 0 && rom[reservedoffset + 1] == 0, "reserved bytes not zero");
    check(modbuscrc(rom.data() + logooffset, logosize) == 0xCF56, "boot logo wrong");
    for (std::size_t i = 0; i < rom.size(); ++i)
        if (!changeable(i))
            check(rom[i] == before[i], "a byte outside the header fields changed");
    if (want.title)
        expectfield(rom, titleoffset, titlesize, *want.title);
    if (want.gamecode)
        expectfield(rom, codeoffset, codesize, *want.gamecode);
    if (want.maker)
        expectfield(rom, makeroffset, makersize, *want.maker);
    if (want.version)
        check(rom[versionoffset] == *want.version, "version byte");
    return 0;
}
