// The Windows side of fileio: looks through std::filesystem, MoveFileExW.
#include <windows.h>

#include <system_error>

#include "fileio.h"

namespace fs = std::filesystem;

namespace tools {

// std::filesystem here: equivalent() on Windows compares volume and file
// index, which its stat does not give.
fileinfo lookat(const fs::path& path)
{
    fileinfo info;
    info.path = path;
    std::error_code code;
    info.status = fs::status(path, code);
    if (fs::is_regular_file(info.status)) {
        info.size = fs::file_size(path, code);
        info.sized = !code;
    }
    return info;
}

bool samefile(const fileinfo& a, const fileinfo& b)
{
    std::error_code code;
    return fs::equivalent(a.path, b.path, code);
}

bool renameover(const fs::path& from, const fs::path& to)
{
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace tools
