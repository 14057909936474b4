// The POSIX side of fileio: one stat per look at a file, positioned reads
// and writes, copies in the kernel, exclusive temporaries that a signal
// removes, and a replacement that costs no forced flush.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// What a signal that ends the tool undoes first: a temporary to remove or
// a file to cut back. Changed only with those signals blocked.
enum { nothing, removefile, cutback };
volatile std::sig_atomic_t undoing = nothing;
char* undopath = nullptr;
int undofd = -1;
off_t undolength = 0;

const int endsignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void undothenend(int sig)
{
    int saved = errno;
    if (undoing == removefile)
        ::unlink(undopath);
    else if (undoing == cutback)
        (void)::ftruncate(undofd, undolength);
    undoing = nothing;
    // End as the signal would: it is delivered again once this returns.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    errno = saved;
}

void catchsignals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    struct sigaction action = {};
    action.sa_handler = undothenend;
    sigemptyset(&action.sa_mask);
    for (int sig : endsignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : endsignals) {
        struct sigaction old = {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &action, nullptr);
    }
    // Past a file size limit a write should fail and be undone like on a
    // full disk, not end the tool with the file half-written.
    std::signal(SIGXFSZ, SIG_IGN);
}

// The ending signals held back while what they would undo changes.
class heldback {
public:
    heldback()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : endsignals)
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~heldback() { sigprocmask(SIG_SETMASK, &old, nullptr); }

private:
    sigset_t old;
};

void forgettemp()
{
    heldback held;
    if (undoing == removefile)
        undoing = nothing;
    std::free(undopath);
    undopath = nullptr;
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
        error = (err == ENOENT || err == ENOTDIR ? "no such file: "
                 : err == EISDIR                 ? "not a regular file: "
                                                 : "cannot open: ") +
                path.string();
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file: " + path.string();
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
    catchsignals();
    for (int tries = 0; tries < 100; ++tries) {
        temp = name(target);
        char* copy = ::strdup(temp.c_str());
        if (!copy)
            return -1;
        heldback held;
        // O_EXCL: a name someone made meanwhile, a link included, is never
        // opened, followed or truncated; we take another.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::free(undopath);
            undopath = copy;
            undoing = removefile;
            return fd;
        }
        std::free(copy);
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

void removetemp(int fd, const fs::path& temp)
{
    heldback held;
    if (fd >= 0)
        ::close(fd);
    ::unlink(temp.c_str());
    forgettemp();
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
    catchsignals();
    heldback held;
    undofd = fd;
    undolength = static_cast<off_t>(length);
    undoing = cutback;
}

void forgetlength()
{
    heldback held;
    if (undoing == cutback)
        undoing = nothing;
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
    struct stat st;
    bool regular = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (::stat(target.c_str(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 07777);
    ::close(fd);
    heldback held;
#ifdef RENAME_EXCHANGE
    // On ext4 a rename over an existing file forces its data to disk first
    // (auto_da_alloc); swapping the two names and removing the old file
    // does not, and a reader still finds the old file or the new one.
    if (regular && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
                               RENAME_EXCHANGE) == 0) {
        ::unlink(temp.c_str());
        forgettemp();
        return true;
    }
#else
    (void)regular;
#endif
    if (std::rename(temp.c_str(), target.c_str()) != 0)
        return false;
    forgettemp();
    return true;
}

}  // namespace sys

}  // namespace tools
