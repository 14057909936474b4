// gbalz IN OUT: compresses IN into a GBA BIOS LZ77 stream, safe for VRAM.
#include "fileio.h"
#include "gbalz_core.h"
#include "report.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return tools::fail("gbalz", "usage: gbalz IN OUT");
    tools::bytes input, output;
    std::string error;
    if (!tools::readfile(argv[1], input, error))
        return tools::fail("gbalz", error);
    error = tools::gbalz::compress(input, output);
    if (!error.empty())
        return tools::fail("gbalz", error + ": " + argv[1]);
    if (!tools::replacefile(argv[2], output, error))
        return tools::fail("gbalz", error);
    return 0;
}
