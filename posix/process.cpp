#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {

namespace {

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

int lockedfolder = -1;

// Held until the cartridge is made, and inherited by every tool we start:
// the lock goes only when the last of them is gone, so a tool left running
// by a killed build (kill -9) keeps the next build waiting, not writing
// beside it.
void waitforotherbuilds()
{
    int folder = open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0) {
        char here[4096];
        std::fprintf(stderr,
                     "%s: cannot lock this folder against a second build at the same time "
                     "(%s): %s\n",
                     programname(), std::strerror(errno),
                     getcwd(here, sizeof here) ? here : ".");
        std::fflush(stderr);
        return;
    }
    lockedfolder = folder;
    if (flock(folder, LOCK_EX | LOCK_NB) == 0)
        return;
    if (errno != EWOULDBLOCK) {
        close(folder);
        lockedfolder = -1;
        return;
    }
    std::fprintf(stderr, "%s: another build is running in this folder; waiting for it to finish\n",
                 programname());
    std::fflush(stderr);
    while (flock(folder, LOCK_EX) != 0)
        if (errno != EINTR) {
            close(folder);
            lockedfolder = -1;
            return;
        }
}

}  // namespace

const char* programname()
{
#if defined(__GLIBC__)
    return program_invocation_short_name;
#else
    return getprogname();
#endif
}

void startup()
{
    openclosedstandardfds();
    waitforotherbuilds();
}

void releasefolder()
{
    if (lockedfolder >= 0)
        close(lockedfolder);
    lockedfolder = -1;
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
