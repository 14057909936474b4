// The Windows side of fileio: looks through std::filesystem, the C
// runtime's file calls, MoveFileExW. No copy in the kernel and no clean-up
// on Ctrl-C here: the console's handler runs on another thread, while the
// temporary is still open and cannot be removed.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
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

// No second walk of the path to save here: the look goes through
// std::filesystem, and the copy opens by path.
int openlook(const std::string& path, fileinfo& info)
{
    info = lookat(path);
    return -1;
}

namespace sys {

int openexisting(const fs::path& path, std::uint64_t& size, std::string& error)
{
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    if (!fs::exists(status)) {
        error = "cannot open " + path.string() + ": " + std::strerror(ENOENT);
        return -1;
    }
    if (!fs::is_regular_file(status)) {
        error = "cannot open " + path.string() + ": not a regular file";
        return -1;
    }
    int fd = _wopen(path.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return -1;
    }
    long long length = _filelengthi64(fd);
    if (length < 0) {
        _close(fd);
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        return -1;
    }
    size = static_cast<std::uint64_t>(length);
    return fd;
}

int openread(const fs::path& path)
{
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool morefiles()
{
    return false;
}

int createbeside(const fs::path& target, fs::path& temp, fs::path (*name)(const fs::path&))
{
    for (int tries = 0; tries < 100; ++tries) {
        temp = name(target);
        int fd = _wopen(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void removetemp(int fd, const fs::path& temp)
{
    if (fd >= 0)
        _close(fd);
    _wunlink(temp.c_str());
}

void closefile(int fd)
{
    _close(fd);
}

bool readat(int fd, std::uint64_t offset, unsigned char* data, std::size_t count)
{
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0)
        return false;
    while (count > 0) {
        int got = _read(fd, data, static_cast<unsigned>(count < INT_MAX ? count : INT_MAX));
        if (got <= 0)
            return false;
        data += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeat(int fd, std::uint64_t offset, const unsigned char* data, std::size_t count)
{
    // A gap before `offset` is made of zeros explicitly.
    long long length = _filelengthi64(fd);
    if (length < 0 || (static_cast<std::uint64_t>(length) < offset &&
                       _chsize_s(fd, static_cast<long long>(offset)) != 0))
        return false;
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0)
        return false;
    while (count > 0) {
        int put = _write(fd, data, static_cast<unsigned>(count < INT_MAX ? count : INT_MAX));
        if (put <= 0)
            return false;
        data += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

long long readsome(int fd, unsigned char* data, std::size_t count)
{
    return _read(fd, data, static_cast<unsigned>(count < INT_MAX ? count : INT_MAX));
}

bool setlength(int fd, std::uint64_t length)
{
    return _chsize_s(fd, static_cast<long long>(length)) == 0;
}

void cutbackonsignal(int, std::uint64_t) {}

void forgetlength() {}

long long kernelcopy(int, int, std::uint64_t, std::uint64_t)
{
    return -1;
}

bool putinplace(int fd, const fs::path& temp, const fs::path& target)
{
    _close(fd);
    std::error_code code;
    fs::file_status old = fs::status(target, code);
    if (fs::exists(old))
        fs::permissions(temp, old.permissions(), code);
    // A plain rename refuses an existing target here.
    return MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The C runtime's heap has no such setting.
void keepfreedmemory() {}

}  // namespace sys

}  // namespace tools
