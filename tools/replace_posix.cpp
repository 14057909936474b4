// The POSIX side of fileio: one stat per look at a file, and rename over.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "fileio.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

fs::file_type typefrom(mode_t mode)
{
    if (S_ISREG(mode))
        return fs::file_type::regular;
    if (S_ISDIR(mode))
        return fs::file_type::directory;
    if (S_ISLNK(mode))
        return fs::file_type::symlink;
    if (S_ISCHR(mode))
        return fs::file_type::character;
    if (S_ISBLK(mode))
        return fs::file_type::block;
    if (S_ISFIFO(mode))
        return fs::file_type::fifo;
    if (S_ISSOCK(mode))
        return fs::file_type::socket;
    return fs::file_type::unknown;
}

}  // namespace

// One stat where std::filesystem would take one for the status, one for
// the size and two more for each equivalent().
fileinfo lookat(const fs::path& path)
{
    fileinfo info;
    info.path = path;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // The same reading of errno as std::filesystem::status.
        int err = errno;
        info.status = fs::file_status(err == ENOENT || err == ENOTDIR ? fs::file_type::not_found
                                      : err == EOVERFLOW            ? fs::file_type::unknown
                                                                    : fs::file_type::none);
        return info;
    }
    info.status = fs::file_status(typefrom(st.st_mode),
                                  static_cast<fs::perms>(st.st_mode) & fs::perms::mask);
    info.sized = S_ISREG(st.st_mode);
    info.size = info.sized ? static_cast<std::uint64_t>(st.st_size) : 0;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    return info;
}

bool samefile(const fileinfo& a, const fileinfo& b)
{
    // Like equivalent(): only two files that exist, and never a device,
    // pipe or socket.
    if (!fs::exists(a.status) || !fs::exists(b.status) || fs::is_other(a.status) ||
        fs::is_other(b.status))
        return false;
    return a.device == b.device && a.inode == b.inode;
}

bool renameover(const fs::path& from, const fs::path& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace tools
