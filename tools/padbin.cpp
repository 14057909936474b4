// padbin N FILE: pads FILE in place with 0xFF bytes to a multiple of N.
#include "fileio.h"
#include "padbin_core.h"
#include "report.h"

namespace {

const char usage[] =
    "usage: padbin N FILE\n"
    "Appends 0xFF bytes to FILE until its length is a multiple of N. N is\n"
    "read as C's strtoul does: 0x100 is hex, a leading 0 octal (0400 = 256).\n";

int run(int argc, char** argv)
{
    namespace padbin = tools::padbin;
    for (int index = 1; index < argc; ++index)
        if (tools::ishelp(argv[index]))
            return tools::help(usage);
    if (argc != 3)
        return tools::fail("padbin", "usage: padbin N FILE");
    std::uint64_t multiple = 0, size = 0, padding = 0;
    std::string error = padbin::parsemultiple(argv[1], multiple);
    if (!error.empty())
        return tools::fail("padbin", error);
    if (argv[2][0] == '-')
        return tools::fail("padbin", std::string("unknown option: ") + argv[2]);
    if (!tools::filesize(argv[2], size, error))
        return tools::fail("padbin", error);
    error = padbin::paddingfor(size, multiple, padding);
    if (!error.empty())
        return tools::fail("padbin", error + ": " + argv[2]);
    // Already a multiple: leave the file (and its time stamp) alone.
    if (padding == 0)
        return 0;
    tools::openfile file;
    if (!file.open(argv[2], error))
        return tools::fail("padbin", error);
    // Measure again: the file may have changed since it was sized.
    error = padbin::paddingfor(file.size(), multiple, padding);
    if (!error.empty())
        return tools::fail("padbin", error + ": " + argv[2]);
    // Only the pad is written; a failure cuts the file back.
    if (!file.append(padbin::fill, padding, error))
        return tools::fail("padbin", error);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return tools::guarded("padbin", [&] { return run(argc, argv); });
}
