/*
 * Forks a child whose terminal is a new pseudo-terminal, runs the given code there and, from the
 * parent, reads everything the child writes until it has exited and the terminal is drained. The
 * key is typed only once the child's terminal leaves canonical mode, and the result records
 * whether that was seen and whether line editing and echo were on again when the child ended.
 */
#include "pseudoterminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace pty {

namespace {

// Canonical here needs both line editing and echo; a failed tcgetattr counts as not canonical.
bool canonical(int fd)
{
    termios mode;
    return tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
}

}  // namespace

result run(const std::function<int()>& body, const std::string& key)
{
    result outcome;
    // Flushing before forkpty keeps stdio output that is still buffered from being written twice,
    // once by each process.
    std::fflush(nullptr);
    int master;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0)
        return outcome;
    if (child == 0) {
        alarm(30);
        int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    bool typed = key.empty();
    bool gone = false;
    int status = 0;
    for (;;) {
        if (!typed && !canonical(master)) {
            outcome.rawseen = true;
            typed = write(master, key.data(), key.size()) == static_cast<ssize_t>(key.size());
        }
        pollfd watch{master, POLLIN, 0};
        int ready = poll(&watch, 1, 20);
        if (ready > 0) {
            char buffer[4096];
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                outcome.output.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // Once the child is reaped, a read that returns nothing or fails means its side is
            // closed and drained, so the loop can end without losing late output.
            if (gone)
                break;  // EIO: the child's side is closed and drained
        } else if (gone) {
            break;
        }
        // The child is reaped only after a poll round finds nothing to read or a read fails, so
        // output it wrote just before exiting is read first.
        if (!gone && waitpid(child, &status, WNOHANG) == child) {
            gone = true;
            outcome.restored = canonical(master);
        }
    }
    close(master);
    outcome.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return outcome;
}

}  // namespace pty
