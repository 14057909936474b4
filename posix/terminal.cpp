// pause and cls: the two built-ins that talk to the terminal itself.
#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "builtins.h"
#include "win32_console.h"

namespace posix {

namespace {

termios saved, rawmode;
const int restoresignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr std::size_t stopindex = 4;
struct sigaction previous[sizeof restoresignals / sizeof *restoresignals];

// Ctrl-Z: stop with the terminal as we found it, and once continued (fg)
// take the key raw again.
void stopandresume()
{
    int error = errno;
    struct sigaction ours;
    sigaction(SIGTSTP, &previous[stopindex], &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &rawmode);
    errno = error;
}

// A signal during the raw read puts the terminal back as we found it,
// then takes its usual course.
void restoreandreraise(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (signal == SIGTSTP) {
        stopandresume();
        return;
    }
    for (std::size_t i = 0; i < sizeof restoresignals / sizeof *restoresignals; ++i)
        sigaction(restoresignals[i], &previous[i], nullptr);
    raise(signal);
}

void readonebyte()
{
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
}

// Raw mode: one key, unechoed, without waiting for Enter. Set before the
// prompt shows, so a key pressed on seeing the prompt is never lost.
bool enterraw()
{
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    struct sigaction handler = {};
    handler.sa_handler = restoreandreraise;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < sizeof restoresignals / sizeof *restoresignals; ++i)
        sigaction(restoresignals[i], &handler, &previous[i]);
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
    for (std::size_t i = 0; i < sizeof restoresignals / sizeof *restoresignals; ++i)
        sigaction(restoresignals[i], &previous[i], nullptr);
}

}  // namespace

int pause(streams io)
{
    bool raw = isatty(STDIN_FILENO) && enterraw();
    if (io.out) {
        std::fputs("Press any key to continue . . . ", io.out);
        std::fflush(io.out);
    }
    readonebyte();  // without a terminal: one byte, or end of input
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
