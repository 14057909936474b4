// padbin N FILE: pads FILE in place with zero bytes to a multiple of N.
#include "fileio.h"
#include "padbin_core.h"
#include "report.h"

int main(int argc, char** argv)
{
    namespace padbin = tools::padbin;
    if (argc != 3)
        return tools::fail("padbin", "usage: padbin N FILE");
    std::uint64_t multiple = 0, size = 0, padding = 0;
    std::string error = padbin::parsemultiple(argv[1], multiple);
    if (!error.empty())
        return tools::fail("padbin", error);
    if (!tools::filesize(argv[2], size, error))
        return tools::fail("padbin", error);
    error = padbin::paddingfor(size, multiple, padding);
    if (!error.empty())
        return tools::fail("padbin", error + ": " + argv[2]);
    // Already a multiple: leave the file (and its time stamp) alone.
    if (padding == 0)
        return 0;
    tools::bytes data;
    if (!tools::readfile(argv[2], data, error))
        return tools::fail("padbin", error);
    // Measure again: the file may have changed since it was sized.
    error = padbin::paddingfor(data.size(), multiple, padding);
    if (!error.empty())
        return tools::fail("padbin", error + ": " + argv[2]);
    data.resize(data.size() + padding, 0);
    if (!tools::replacefile(argv[2], data, error))
        return tools::fail("padbin", error);
    return 0;
}
