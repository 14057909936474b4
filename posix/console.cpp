#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "ending.h"
#include "win32_console.h"

namespace {

// Any non-null value will do: it only has to be recognised as ours.
int stdouttag;
bool attributeset = false;
WORD lastattribute = 0;

volatile std::sig_atomic_t colourleft = 0;

// Windows orders colour bits blue, green, red; ANSI orders red, green, blue.
int ansi(unsigned bits) { return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2); }

// write, not stdio: it runs in signal handlers too.
void writereset()
{
    if (!colourleft)
        return;
    colourleft = 0;
    (void)!write(STDOUT_FILENO, "\x1b[0m", 4);
}

void resetatsignal(void*) { writereset(); }

void resetatend() { posix::resetcolour(); }

// A Windows console keeps its attribute after we end; a terminal would keep
// ours for the user's prompt and all after it. So the terminal gets its own
// colours back when we end, whatever ends us (save SIGKILL).
void watchforend()
{
    std::atexit(resetatend);
    ending::push(resetatsignal, nullptr);
}

}  // namespace

namespace posix {

bool stdoutterminal()
{
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
}

bool stdoutcolour()
{
    const char* nocolour = std::getenv("NO_COLOR");
    return stdoutterminal() && !(nocolour && *nocolour);
}

const char* sgr(WORD attribute)
{
    static char text[32];
    unsigned fg = attribute & 0x0F, bg = (attribute >> 4) & 0x0F;
    std::snprintf(text, sizeof text, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + ansi(fg),
                  (bg & 8 ? 100 : 40) + ansi(bg));
    return text;
}

bool currentattribute(WORD& attribute)
{
    attribute = lastattribute;
    return attributeset;
}

void resetcolour()
{
    // What stdio still holds was written in the colour: it goes first.
    std::fflush(nullptr);
    writereset();
}

}  // namespace posix

HANDLE GetStdHandle(DWORD which) { return which == STD_OUTPUT_HANDLE ? &stdouttag : nullptr; }

BOOL SetConsoleTextAttribute(HANDLE console, WORD attribute)
{
    if (console != &stdouttag || !posix::stdoutcolour())
        return 0;
    // Through stdio, so the change lands in order with the text around it.
    std::fputs(posix::sgr(attribute), stdout);
    if (!attributeset)
        watchforend();
    attributeset = true;
    colourleft = 1;
    lastattribute = attribute;
    return 1;
}

BOOL SetConsoleTitleA(const char* title)
{
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0)
        return 0;
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return 0;
    std::string sequence = "\x1b]0;";
    for (const char* c = title; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F)
            sequence += *c;
    sequence += '\a';
    bool written = write(tty, sequence.data(), sequence.size()) ==
                   static_cast<ssize_t>(sequence.size());
    close(tty);
    return written;
}
