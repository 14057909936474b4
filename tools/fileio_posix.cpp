// The POSIX side of fileio: one stat per look at a file, positioned reads
// and writes, copies in the kernel, exclusive temporaries that a signal
// removes, and a replacement that costs no forced flush.
#include <fcntl.h>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ending.h"
#include "fileio.h"
#include "replace.h"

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

// A file being appended to, cut back to its length should a signal end
// the tool; changed only with the ending signals held back.
struct cutbackfile {
    int fd;
    off_t length;
};
cutbackfile cutting;
int cuttinghandle = -1;

void cutbackatend(void* data)
{
    auto* file = static_cast<cutbackfile*>(data);
    (void)::ftruncate(file->fd, file->length);
}

// Past a file size limit a write should fail and be undone like on a full
// disk, not end the tool with the file half-written.
void nosizesignal()
{
    static bool ignored = false;
    if (!ignored)
        std::signal(SIGXFSZ, SIG_IGN);
    ignored = true;
}

void fillfrom(const struct stat& st, fileinfo& info)
{
    info.status = fs::file_status(typefrom(st.st_mode),
                                  static_cast<fs::perms>(st.st_mode) & fs::perms::mask);
    info.sized = S_ISREG(st.st_mode);
    info.size = info.sized ? static_cast<std::uint64_t>(st.st_size) : 0;
    info.device = st.st_dev;
    info.inode = st.st_ino;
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
    fillfrom(st, info);
    return info;
}

int openlook(const std::string& path, fileinfo& info)
{
    // Non-blocking, so a FIFO cannot hang us; what is not a regular file
    // is closed again and looked at as lookat() would.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        info = lookat(path);
        return err == EMFILE || err == ENFILE ? -2 : -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        info = lookat(path);
        return -1;
    }
    fillfrom(st, info);
    return fd;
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

namespace sys {

int openexisting(const fs::path& path, std::uint64_t& size, std::string& error)
{
    // Non-blocking, so a FIFO named like the file cannot hang us.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        error = "cannot open " + path.string() + ": " +
                (err == EISDIR ? "not a regular file" : std::strerror(err));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "cannot open " + path.string() + ": not a regular file";
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

int openread(const fs::path& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool morefiles()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

int createbeside(const fs::path& target, fs::path& temp, fs::path (*name)(const fs::path&))
{
    nosizesignal();
    std::string tried;
    int fd = replace::create(target.string(), tried,
                             [name](const std::string& path) { return name(path).string(); });
    temp = tried;
    return fd;
}

void removetemp(int fd, const fs::path& temp)
{
    replace::discard(fd, temp.string());
}

void closefile(int fd)
{
    ::close(fd);
}

bool readat(int fd, std::uint64_t offset, unsigned char* data, std::size_t count)
{
    while (count > 0) {
        ssize_t got = ::pread(fd, data, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        count -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool writeat(int fd, std::uint64_t offset, const unsigned char* data, std::size_t count)
{
    while (count > 0) {
        ssize_t put = ::pwrite(fd, data, count, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        count -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

long long readsome(int fd, unsigned char* data, std::size_t count)
{
    for (;;) {
        ssize_t got = ::read(fd, data, count);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool setlength(int fd, std::uint64_t length)
{
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

void cutbackonsignal(int fd, std::uint64_t length)
{
    nosizesignal();
    ending::blocker held;
    cutting = {fd, static_cast<off_t>(length)};
    if (cuttinghandle < 0)
        cuttinghandle = ending::push(cutbackatend, &cutting);
}

void forgetlength()
{
    ending::blocker held;
    ending::forget(cuttinghandle);
    cuttinghandle = -1;
}

void keepfreedmemory()
{
    // glibc's tunables; other C libraries keep their own ways.
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

long long kernelcopy(int in, int out, std::uint64_t offset, std::uint64_t count)
{
#ifdef __linux__
    off_t at = static_cast<off_t>(offset);
    std::size_t piece = count < (std::uint64_t{1} << 30) ? static_cast<std::size_t>(count)
                                                         : std::size_t{1} << 30;
    for (;;) {
        ssize_t got = ::copy_file_range(in, nullptr, out, &at, piece, 0);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        // Out of room is the output's fault for certain; anything else
        // (other file systems, an old kernel, a pseudo-file) is left to
        // plain reads and writes, which tell which side failed.
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
            return -3;
        return -1;
    }
#else
    (void)in, (void)out, (void)offset, (void)count;
    return -1;
#endif
}

bool putinplace(int fd, const fs::path& temp, const fs::path& target)
{
    return replace::commit(fd, temp.string(), target.string(), true);
}

}  // namespace sys

}  // namespace tools
