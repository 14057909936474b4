// gbafix FILE [-tTITLE] [-cCODE] [-mMAKER] [-vVERSION]: writes the boot
// logo, sets the cartridge header fields and the complement check, in place.
#include <algorithm>

#include "fileio.h"
#include "gbafix_core.h"
#include "report.h"

namespace {

const char usage[] =
    "usage: gbafix FILE [-tTITLE] [-cCODE] [-mMAKER] [-vVERSION]\n"
    "Stamps the cartridge header of FILE in place: the boot logo, the fields\n"
    "below, 0x96 at 0xB2 and the complement check. Every other byte stays.\n"
    "  -tTITLE    title, up to 12 characters (-t alone clears it)\n"
    "  -cCODE     game code, 4 characters\n"
    "  -mMAKER    maker code, 2 characters\n"
    "  -vVERSION  software version, 0 to 255\n"
    "Options go before or after FILE; after FILE a value may also be the\n"
    "next word (gbafix tvq.gba -t TITLE).\n";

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
    // The header alone is read and written back, in one piece: the cost is
    // the same whatever the size of the image.
    tools::openfile rom;
    if (!rom.open(want.file, error))
        return tools::fail("gbafix", error);
    tools::bytes header(std::min<std::uint64_t>(rom.size(), gbafix::headersize));
    if (!rom.readat(0, header.data(), header.size(), error))
        return tools::fail("gbafix", error);
    error = gbafix::fixheader(header, want);
    if (!error.empty())
        return tools::fail("gbafix", error + ": " + want.file);
    if (!rom.writeat(0, header.data(), header.size(), error))
        return tools::fail("gbafix", error);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return tools::guarded("gbafix", [&] { return run({argv + 1, argv + argc}); });
}
