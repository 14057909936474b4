#include "replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ending.h"

namespace replace {

namespace {

// The temporaries being written, each removed by the undo action; a slot
// changes only with the ending signals held back.
constexpr int room = 16;
char* pending[room];
bool watching = false;

void removepending(void*)
{
    for (char*& path : pending)
        if (path) {
            unlink(path);
            path = nullptr;
        }
}

// The slot of `temp`, or -1; called with the signals held back.
int slotof(const std::string& temp)
{
    for (int slot = 0; slot < room; ++slot)
        if (pending[slot] && temp == pending[slot])
            return slot;
    return -1;
}

// Takes `temp` off the list; the caller frees what this returns.
char* release(const std::string& temp)
{
    int slot = slotof(temp);
    if (slot < 0)
        return nullptr;
    char* path = pending[slot];
    pending[slot] = nullptr;
    return path;
}

}  // namespace

int create(const std::string& target, std::string& temp,
           const std::function<std::string(const std::string&)>& name)
{
    for (int tries = 0; tries < 100; ++tries) {
        temp = name(target);
        char* copy = strdup(temp.c_str());
        if (!copy)
            return -1;
        int fd, why;
        {
            ending::blocker held;
            if (!watching)
                watching = ending::push(removepending, nullptr) >= 0;
            int slot = 0;
            while (slot < room && pending[slot])
                ++slot;
            if (!watching || slot == room) {
                std::free(copy);
                errno = EMFILE;
                return -1;
            }
            // O_EXCL: a name someone made meanwhile, a link included, is
            // never opened, followed or truncated.
            fd = open(copy, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            why = errno;
            if (fd >= 0)
                pending[slot] = copy;
        }
        if (fd >= 0)
            return fd;
        std::free(copy);
        errno = why;
        if (why != EEXIST)
            return -1;
    }
    return -1;
}

bool commit(int fd, const std::string& temp, const std::string& target, bool keepmode)
{
    struct stat status;
    bool regular = lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    if (keepmode && stat(target.c_str(), &status) == 0)
        (void)fchmod(fd, status.st_mode & 07777);
    if (close(fd) != 0)
        return false;
    char* done;
    {
        ending::blocker held;
#ifdef RENAME_EXCHANGE
        // On ext4 a rename over an existing file forces its data to disk
        // first (auto_da_alloc); swapping the two names and removing the old
        // file does not, and a reader still finds the old file or the new.
        if (regular && renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
                                 RENAME_EXCHANGE) == 0) {
            unlink(temp.c_str());
        } else
#endif
        if (std::rename(temp.c_str(), target.c_str()) != 0) {
            return false;
        }
        (void)regular;
        done = release(temp);
    }
    std::free(done);
    return true;
}

void discard(int fd, const std::string& temp)
{
    char* done;
    {
        ending::blocker held;
        if (fd >= 0)
            close(fd);
        unlink(temp.c_str());
        done = release(temp);
    }
    std::free(done);
}

}  // namespace replace
