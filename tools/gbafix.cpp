// gbafix FILE [-tTITLE] [-cCODE] [-mMAKER] [-vVERSION]: sets the cartridge
// header fields and the complement check, in place.
#include "fileio.h"
#include "gbafix_core.h"
#include "report.h"

int main(int argc, char** argv)
{
    namespace gbafix = tools::gbafix;
    gbafix::request want;
    std::string error = gbafix::parseargs({argv + 1, argv + argc}, want);
    if (!error.empty())
        return tools::fail("gbafix", error);
    tools::bytes rom;
    if (!tools::readfile(want.file, rom, error))
        return tools::fail("gbafix", error);
    error = gbafix::fixheader(rom, want);
    if (!error.empty())
        return tools::fail("gbafix", error + ": " + want.file);
    if (!tools::replacefile(want.file, rom, error))
        return tools::fail("gbafix", error);
    return 0;
}
