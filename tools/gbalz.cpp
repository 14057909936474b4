// gbalz IN OUT: compresses IN into a GBA BIOS LZ77 stream, safe for VRAM.
#include "fileio.h"
#include "gbalz_core.h"
#include "report.h"

namespace {

const char usage[] =
    "usage: gbalz IN OUT\n"
    "Compresses IN (under 16 MiB) into OUT as a GBA BIOS LZ77 stream (type\n"
    "0x10), for LZ77UnCompWram and LZ77UnCompVram.\n";

int run(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index)
        if (tools::ishelp(argv[index]))
            return tools::help(usage);
    if (argc != 3)
        return tools::fail("gbalz", "usage: gbalz IN OUT");
    for (int index = 1; index < argc; ++index)
        if (argv[index][0] == '-')
            return tools::fail("gbalz", std::string("unknown option: ") + argv[index]);
    tools::bytes input, output;
    std::string error;
    // Too large for the stream's 24-bit size: refused before it is read.
    std::uint64_t size = 0;
    if (tools::filesize(argv[1], size, error) && size > tools::gbalz::maxinput)
        return tools::fail("gbalz", "input is 16 MiB or larger: " + std::string(argv[1]));
    if (!tools::readfile(argv[1], input, error))
        return tools::fail("gbalz", error);
    error = tools::gbalz::compress(input, output);
    if (!error.empty())
        return tools::fail("gbalz", error + ": " + argv[1]);
    if (!tools::replacefile(argv[2], output, error))
        return tools::fail("gbalz", error);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return tools::guarded("gbalz", [&] { return run(argc, argv); });
}
