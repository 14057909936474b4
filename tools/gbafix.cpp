// gbafix FILE [-p] [-t[TITLE]] [-cCODE] [-mMAKER] [-rREVISION] [-vVERSION]:
// writes the boot logo, sets the cartridge header fields and the complement
// check, in place, padding the file first when asked.
#include <algorithm>

#include "fileio.h"
#include "gbafix_core.h"
#include "report.h"

namespace {

const char usage[] =
    "usage: gbafix FILE [-p] [-t[TITLE]] [-cCODE] [-mMAKER] [-rREVISION] [-vVERSION]\n"
    "Stamps the cartridge header of FILE in place: the boot logo, the fields\n"
    "below, 0x96 at 0xB2 and the complement check. Every other byte stays.\n"
    "  -p          pad FILE with 0xFF to the next power of two (at least 192 bytes)\n"
    "  -tTITLE     title, cut at 12 characters (-t alone: FILE's name)\n"
    "  -cCODE      game code, 4 characters\n"
    "  -mMAKER     maker code, 2 characters\n"
    "  -rREVISION  software version, modulo 256\n"
    "  -vVERSION   software version, 0 to 255\n"
    "Options go before or after FILE; after FILE a value may also be the\n"
    "next word (gbafix tvq.gba -t TITLE). Unknown options are ignored.\n";

int run(const std::vector<std::string>& args)
{
    namespace gbafix = tools::gbafix;
    for (const std::string& arg : args)
        if (tools::ishelp(arg))
            return tools::help(usage);
    gbafix::request want;
    std::string error = gbafix::parseargs(args, want);
    if (!error.empty())
        return tools::fail("gbafix", error);
    for (const std::string& option : want.ignored)
        tools::warn("gbafix", "unknown option ignored: " + option);
    // The header alone is read and written back, in one piece: the cost is
    // the same whatever the size of the image. Padding is only appended.
    tools::openfile rom;
    if (!rom.open(want.file, error))
        return tools::fail("gbafix", error);
    std::uint64_t size = rom.size(), padded = gbafix::paddedsize(size, want.pad);
    tools::bytes header(std::min<std::uint64_t>(size, gbafix::headersize));
    if (!rom.readat(0, header.data(), header.size(), error))
        return tools::fail("gbafix", error);
    error = gbafix::fixheader(header, want);
    if (!error.empty())
        return tools::fail("gbafix", error + ": " + want.file);
    if (!rom.appendthenwrite(gbafix::padfill, padded - size, 0, header.data(), header.size(), error))
        return tools::fail("gbafix", error);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return tools::guarded("gbafix", [&] { return run({argv + 1, argv + argc}); });
}
