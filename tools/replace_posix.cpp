#include <cstdio>

#include "fileio.h"

namespace tools {

bool renameover(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace tools
