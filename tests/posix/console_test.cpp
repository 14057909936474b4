// Console colours as SGR sequences, only on a terminal that takes them,
// and the title on the controlling terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <ostream>
#include <string>
#include <unistd.h>

#include "pseudoterminal.h"
#include "scratch.h"
#include "win32_console.h"

namespace {

struct sgrcase {
    WORD attribute;
    const char* sequence;
};

std::ostream& operator<<(std::ostream& out, const sgrcase& c)
{
    return out << "0x" << std::hex << c.attribute;
}

class Sgr : public ::testing::TestWithParam<sgrcase> {};

TEST_P(Sgr, SetsBothColours)
{
    EXPECT_EQ(std::string(posix::sgr(GetParam().attribute)), GetParam().sequence)
        << "attribute 0x" << std::hex << GetParam().attribute;
}

INSTANTIATE_TEST_SUITE_P(Palette, Sgr, ::testing::Values(
    sgrcase{0x6E, "\x1b[0;93;43m"},   // banner: bright yellow on dark yellow
    sgrcase{0x09, "\x1b[0;94;40m"},   // heading: bright blue on black
    sgrcase{0x0C, "\x1b[0;91;40m"},   // tool output: bright red on black
    sgrcase{0x0A, "\x1b[0;92;40m"},   // success: bright green on black
    sgrcase{0x0B, "\x1b[0;96;40m"},   // diagnostic: bright cyan on black
    sgrcase{0x0D, "\x1b[0;95;40m"},   // failure pause: bright magenta on black
    sgrcase{0x5D, "\x1b[0;95;45m"}));  // final pause: bright magenta on dark magenta

INSTANTIATE_TEST_SUITE_P(Others, Sgr, ::testing::Values(
    sgrcase{0x00, "\x1b[0;30;40m"},
    sgrcase{0x07, "\x1b[0;37;40m"},
    sgrcase{0x01, "\x1b[0;34;40m"},
    sgrcase{0x04, "\x1b[0;31;40m"},
    sgrcase{0x08, "\x1b[0;90;40m"},
    sgrcase{0x0F, "\x1b[0;97;40m"},
    sgrcase{0x10, "\x1b[0;30;44m"},
    sgrcase{0x40, "\x1b[0;30;41m"},
    sgrcase{0x1F, "\x1b[0;97;44m"},
    sgrcase{0x80, "\x1b[0;30;100m"},
    sgrcase{0xC0, "\x1b[0;30;101m"},
    sgrcase{0xF0, "\x1b[0;30;107m"},
    sgrcase{0xFF, "\x1b[0;97;107m"},
    sgrcase{0x7F06, "\x1b[0;33;40m"}));  // bits above the low eight are not colours

TEST(SetConsoleTextAttribute, RefusesAndWritesNothingWhenOutputIsAFile)
{
    scratch::capture out(1);
    BOOL result = SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), 0x0C);
    std::fputs("plain", stdout);
    std::string text = out.stop();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "plain");
}

TEST(SetConsoleTextAttribute, RefusesAHandleThatIsNotStandardOutput)
{
    EXPECT_EQ(SetConsoleTextAttribute(nullptr, 0x0C), 0);
    int other = 0;
    EXPECT_EQ(SetConsoleTextAttribute(&other, 0x0C), 0);
}

// What SetConsoleTextAttribute does on a terminal, given TERM and NO_COLOR
// (null: unset) and the handle asked for.
struct terminalcase {
    const char* term;
    const char* nocolor;
    DWORD handle;
    bool coloured;
};

std::ostream& operator<<(std::ostream& out, const terminalcase& c)
{
    return out << "TERM=" << (c.term ? c.term : "(unset)") << " NO_COLOR="
               << (c.nocolor ? c.nocolor : "(unset)") << " handle=" << static_cast<int>(c.handle);
}

class OnATerminal : public ::testing::TestWithParam<terminalcase> {};

TEST_P(OnATerminal, ColoursOnlyWhenItShould)
{
    const terminalcase c = GetParam();
    pty::result result = pty::run([&] {
        if (c.term)
            setenv("TERM", c.term, 1);
        else
            unsetenv("TERM");
        if (c.nocolor)
            setenv("NO_COLOR", c.nocolor, 1);
        else
            unsetenv("NO_COLOR");
        BOOL set = SetConsoleTextAttribute(GetStdHandle(c.handle), 0x6E);
        std::fputs("text", stdout);
        return set ? 0 : 1;
    });
    EXPECT_EQ(result.status, c.coloured ? 0 : 1);
    EXPECT_EQ(result.output, c.coloured ? "\x1b[0;93;43mtext" : "text");
}

constexpr DWORD stdoutput = STD_OUTPUT_HANDLE;
constexpr DWORD stderror = static_cast<DWORD>(-12);
constexpr DWORD stdinput = static_cast<DWORD>(-10);

INSTANTIATE_TEST_SUITE_P(Cases, OnATerminal, ::testing::Values(
    terminalcase{"xterm", nullptr, stdoutput, true},
    terminalcase{nullptr, nullptr, stdoutput, true},
    terminalcase{"xterm", "", stdoutput, true},
    terminalcase{"xterm", "1", stdoutput, false},
    terminalcase{"dumb", nullptr, stdoutput, false},
    terminalcase{"xterm", nullptr, stderror, false},
    terminalcase{"xterm", nullptr, stdinput, false},
    terminalcase{"xterm", nullptr, 0, false}));

TEST(OnATerminalStdout, ColourGoesInOrderWithTheText)
{
    pty::result result = pty::run([] {
        setenv("TERM", "xterm", 1);
        unsetenv("NO_COLOR");
        std::fputs("a", stdout);
        SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), 0x09);
        std::fputs("b", stdout);
        SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), 0x0A);
        std::fputs("c", stdout);
        return 0;
    });
    EXPECT_EQ(result.output, "a\x1b[0;94;40mb\x1b[0;92;40mc");
}

TEST(SetConsoleTitleA, WritesToTheTerminalEvenWhenOutputIsAFile)
{
    pty::result result = pty::run([] {
        setenv("TERM", "xterm", 1);
        std::FILE* file = std::tmpfile();
        dup2(fileno(file), STDOUT_FILENO);
        return SetConsoleTitleA("Vornakit\x1b]0;evil\a title") ? 0 : 1;
    });
    EXPECT_EQ(result.status, 0);
    // Control characters in the title cannot end the sequence early.
    EXPECT_EQ(result.output, "\x1b]0;Vornakit]0;evil title\a");
}

TEST(SetConsoleTitleA, NothingOnADumbTerminal)
{
    pty::result result = pty::run([] {
        setenv("TERM", "dumb", 1);
        return SetConsoleTitleA("title") ? 0 : 1;
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
}

TEST(SetConsoleTitleA, NothingWithoutAControllingTerminal)
{
    int status = scratch::inchild([] {
        setsid();  // a new session has no controlling terminal
        return SetConsoleTitleA("title") ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
