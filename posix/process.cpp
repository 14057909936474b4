#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {

namespace {

const char* programname()
{
#if defined(__GLIBC__)
    return program_invocation_short_name;
#else
    return getprogname();
#endif
}

void openclosedstandardfds()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is this one.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// Held until we end; not inherited by the tools, so one that outlives us
// does not hold it.
void waitforotherbuilds()
{
    int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    if (flock(folder, LOCK_EX | LOCK_NB) == 0)
        return;
    if (errno != EWOULDBLOCK) {
        close(folder);
        return;
    }
    std::fprintf(stderr, "%s: another build is running in this folder; waiting for it to finish\n",
                 programname());
    std::fflush(stderr);
    while (flock(folder, LOCK_EX) != 0)
        if (errno != EINTR) {
            close(folder);
            return;
        }
}

}  // namespace

void startup()
{
    openclosedstandardfds();
    waitforotherbuilds();
}

std::FILE* openprobe(const char* name)
{
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    std::FILE* file = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        file = fdopen(fd, "r");
    if (!file)
        close(fd);
    return file;
}

}  // namespace posix
