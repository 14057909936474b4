// pause and cls: the two built-ins that talk to the terminal itself.
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "builtins.h"
#include "ending.h"
#include "win32_console.h"

namespace posix {

namespace {

termios saved, rawmode;
struct sigaction previousstop;
int restorehandle = -1;

// A signal that ends us during the raw read puts the terminal back first.
void restoreterminal(void*) { tcsetattr(STDIN_FILENO, TCSANOW, &saved); }

// Ctrl-Z: stop with the terminal as we found it, and once continued (fg)
// take the key raw again.
void stopandresume(int)
{
    int error = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    struct sigaction ours;
    sigaction(SIGTSTP, &previousstop, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &rawmode);
    errno = error;
}

// One byte, waiting for it even when the descriptor does not block (a
// terminal left non-blocking by another program). False at end of input.
bool readbyte(char& byte, int timeout)
{
    for (;;) {
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got >= 0)
            return got == 1;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, timeout);
        if (ready == 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// The rest of a byte that arrived at once: an arrow or a function key
// sends several in one go.
bool following(char& byte)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 50) > 0 && readbyte(byte, 0);
}

// An escape sequence is one key: read it all, so none of it reaches the
// shell after us. CSI ends at a byte in @..~, SS3 after one more byte, and
// the Linux console sends F1-F5 as ESC [ [ x. A character of a UTF-8
// terminal is one key too: its lead byte says how many bytes follow.
void readrestofkey(char first)
{
    char byte;
    const auto lead = static_cast<unsigned char>(first);
    if (lead >= 0xC2 && lead <= 0xF4) {
        for (int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1; more > 0 && following(byte); --more) {
        }
        return;
    }
    if (first != '\x1b' || !following(byte))
        return;
    if (byte == 'O') {
        following(byte);
    } else if (byte == '[') {
        if (!following(byte))
            return;
        if (byte == '[') {
            following(byte);
            return;
        }
        while (!(byte >= 0x40 && byte <= 0x7E))
            if (!following(byte))
                return;
    }
}

// Raw mode: one key, unechoed, without waiting for Enter. Set before the
// prompt shows, so a key pressed on seeing the prompt is never lost.
bool enterraw()
{
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    restorehandle = ending::push(restoreterminal, nullptr);
    struct sigaction handler = {}, current;
    handler.sa_handler = stopandresume;
    sigemptyset(&handler.sa_mask);
    // Ignored (an orphaned group), Ctrl-Z cannot stop us: it stays so.
    sigaction(SIGTSTP, nullptr, &current);
    previousstop = current;
    if (current.sa_handler != SIG_IGN)
        sigaction(SIGTSTP, &handler, nullptr);
    rawmode = saved;
    rawmode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    rawmode.c_cc[VMIN] = 1;
    rawmode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &rawmode);
    return true;
}

void leaveraw()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    sigaction(SIGTSTP, &previousstop, nullptr);
    ending::forget(restorehandle);
    restorehandle = -1;
}

}  // namespace

int pause(streams io)
{
    bool raw = isatty(STDIN_FILENO) && enterraw();
    if (io.out) {
        std::fputs("Press any key to continue . . . ", io.out);
        std::fflush(io.out);
    }
    // Without a terminal: one byte, or end of input.
    char key;
    if (readbyte(key, -1) && raw)
        readrestofkey(key);
    if (raw)
        leaveraw();
    if (io.out) {
        std::fputc('\n', io.out);
        std::fflush(io.out);
    }
    return 0;
}

int cls(streams io)
{
    // Nothing to clear in a file or a pipe; a log stays plain text.
    if (io.out != stdout || !stdoutterminal())
        return 0;
    WORD attribute;
    if (stdoutcolour() && currentattribute(attribute))
        std::fputs(sgr(attribute), stdout);  // the clear fills with this colour
    std::fputs("\x1b[H\x1b[2J\x1b[3J", stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace posix
