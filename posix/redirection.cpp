/*
 * Points fds 0-9 at files or at other fds for a command's redirections, and puts them back when
 * the object is destroyed. open walks the targets in order and sends each one through tofd. tofd
 * flushes stdio and calls keep before dup2, so the first touch of an fd saves a close-on-exec copy
 * of it above 9. The destructor replays those saves: an fd with a saved copy is restored, and an
 * fd that was closed before (saved is -1) is closed again.
 */
#include "redirection.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "paths.h"
#include "text.h"
#include "wildcard.h"

namespace posix {

redirection::~redirection()
{
    // Nothing was redirected (most commands): nothing to flush or put back.
    bool any = false;
    for (bool t : touched)
        any = any || t;
    if (!any)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    // Stdio was flushed first so buffered output lands in the redirected target, not in the
    // restored fd.
    for (int fd = 0; fd < 10; ++fd) {
        if (!touched[fd])
            continue;
        if (saved[fd] >= 0) {
            dup2(saved[fd], fd);
            close(saved[fd]);
        } else {
            close(fd);
        }
    }
}

bool redirection::keep(int fd)
{
    // Only the first save counts, so a second redirection of the same fd cannot overwrite the
    // original.
    if (touched[fd])
        return true;
    touched[fd] = true;
    // The copy goes to fd 10 or above so it never clashes with the 0-9 range being redirected, and
    // CLOEXEC keeps it out of programs run meanwhile. EBADF means fd was closed, so saved stays -1
    // and the destructor closes fd.
    saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    return saved[fd] >= 0 || errno == EBADF;
}

bool redirection::tofd(int fd, int from)
{
    std::fflush(stdout);
    std::fflush(stderr);
    return keep(fd) && dup2(from, fd) == fd;
}

bool redirection::open(const std::vector<redirect>& targets)
{
    if (targets.empty())
        return true;
    std::fflush(stdout);
    std::fflush(stderr);
    for (const redirect& r : targets) {
        if (r.op == '&') {
            // Only the target's first character is read, as a digit: "2>&1" gives from = 1.
            int from = r.target[0] - '0';
            if (fcntl(from, F_GETFD) < 0) {
                std::fputs("The handle could not be duplicated\nduring redirection of handle " , stderr);
                std::fprintf(stderr, "%d.\n", r.handle);
                return false;
            }
            // "1>&1" changes nothing and is not recorded as touched.
            if (from != r.handle && !tofd(r.handle, from))
                return false;
            continue;
        }
        std::string path, error;
        // Quotes anywhere only group: ."\f"oo is .\foo.
        std::string name;
        for (char c : r.target)
            if (c != '"')
                name += c;
        int file = -1;
        if (mappath(name, path, error)) {
            int flags = r.op == '<' ? O_RDONLY : O_WRONLY | O_CREAT | (r.op == 'a' ? O_APPEND : O_TRUNC);
            // A device is written as it is: never made, never cut (con may be our own log).
            if (r.op != '<' && devicename(name) != device::none)
                flags = O_WRONLY | O_APPEND;
            // 0666 is reduced by the umask when the file is created.
            file = ::open(tools::existingspelling(path).c_str(), flags | O_CLOEXEC, 0666);
        }
        if (file < 0) {
            std::fputs(r.op == '<' ? "The system cannot find the file specified.\n"
                                   : "The system cannot find the path specified.\n",
                       stderr);
            std::fflush(stderr);
            return false;
        }
        bool ok = tofd(r.handle, file);
        // The handle keeps the file open after dup2, so this descriptor is no longer needed.
        close(file);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace posix
