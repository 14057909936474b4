// pause and cls: the prompt, one key, and a terminal left as found.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "builtins.h"
#include "pseudoterminal.h"
#include "scratch.h"
#include "win32_console.h"

namespace {

const std::string prompt = "Press any key to continue . . . ";

// Pause with standard input holding `bytes` from a pipe: what it printed,
// and what it left unread.
struct pausedpipe {
    int status;
    std::string printed;
    std::string left;
};

// Standard input is a pipe holding bytes, and standard output is a temporary file. The result
// records the status, the printed text and what was left unread. The file is read before fclose,
// since closing a tmpfile removes it.
pausedpipe pauseon(const std::string& bytes)
{
    scratch::feedstdin in(bytes);
    std::FILE* out = scratch::memfile();
    pausedpipe result;
    result.status = posix::pause({out, stderr});
    result.printed = scratch::contents(out);
    std::fclose(out);
    result.left = in.rest();
    return result;
}

TEST(PauseOnAPipe, TakesExactlyOneByte)
{
    // A newline, a NUL byte or a large block: pause always takes exactly the first byte and leaves
    // the rest on the pipe.
    for (const std::string& input : {std::string("xyz"), std::string("\n\n"), std::string(1, '\0') + "a",
                                     std::string(4000, 'k')}) {
        pausedpipe result = pauseon(input);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.printed, prompt + "\n");
        EXPECT_EQ(result.left, input.substr(1)) << "input of " << input.size() << " bytes";
    }
}

TEST(PauseOnAPipe, ReturnsAtEndOfInput)
{
    // Immediate end of file still prints the prompt and newline, and returns 0.
    pausedpipe result = pauseon("");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.printed, prompt + "\n");
}

TEST(PauseOnAPipe, ReturnsOnDevNull)
{
    int saved = dup(STDIN_FILENO);
    int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    dup2(null, STDIN_FILENO);
    close(null);
    // With /dev/null as input and no streams, pause must return 0 instead of waiting.
    int status = posix::pause({nullptr, nullptr});
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(status, 0);
}

TEST(PauseOnAPipe, WithoutAnOutputStreamPrintsNothing)
{
    scratch::feedstdin in("ab");
    scratch::capture out(1);
    // With no output stream, nothing reaches descriptor 1, yet one byte is still taken.
    EXPECT_EQ(posix::pause({nullptr, stderr}), 0);
    EXPECT_EQ(out.stop(), "");
    EXPECT_EQ(in.rest(), "b");
}

TEST(PauseOnATerminal, TakesOneKeyAndRestoresTheTerminal)
{
    pty::result result = pty::run(
        [] {
            posix::pause({stdout, stderr});
            // The rest of the typed keys must not be waiting for a reader
            // that expects a line, and the terminal must be back in lines.
            termios mode;
            tcgetattr(STDIN_FILENO, &mode);
            // The child exits 0 only if both line mode and echo are back on after pause.
            return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) ? 0 : 1;
        },
        "Z");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.rawseen);
    EXPECT_TRUE(result.restored);
    EXPECT_NE(result.output.find(prompt), std::string::npos) << result.output;
    // The typed key must not appear in what the terminal showed.
    EXPECT_EQ(result.output.find('Z'), std::string::npos) << "the key was echoed: " << result.output;
}

TEST(PauseOnATerminal, CtrlCRestoresTheTerminalAndStillInterrupts)
{
    pty::result result = pty::run(
        [] {
            // The default action lets Ctrl-C end the child. A status of 128 + SIGINT shows the
            // signal was not swallowed, and restored shows the mode was put back before the child
            // died.
            std::signal(SIGINT, SIG_DFL);
            posix::pause({stdout, stderr});
            return 0;  // not reached: Ctrl-C ends us
        },
        "\x03");
    EXPECT_EQ(result.status, 128 + SIGINT);
    EXPECT_TRUE(result.rawseen);
    EXPECT_TRUE(result.restored);
}

TEST(Cls, WritesNothingWhenOutputIsNotATerminal)
{
    scratch::capture out(1);
    EXPECT_EQ(posix::cls({stdout, stderr}), 0);
    EXPECT_EQ(out.stop(), "");
}

TEST(Cls, ClearsInTheColourInForce)
{
    pty::result result = pty::run([] {
        setenv("TERM", "xterm", 1);
        unsetenv("NO_COLOR");
        SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), 0x5D);
        std::fputs("|", stdout);
        return posix::cls({stdout, stderr});
    });
    EXPECT_EQ(result.status, 0);
    // The colour sequence written before '|' appears again just before the clearing sequence, so
    // the cleared screen keeps the colour that was set.
    EXPECT_EQ(result.output, "\x1b[0;95;45m|\x1b[0;95;45m\x1b[H\x1b[2J\x1b[3J");
}

TEST(Cls, ClearsWithoutColourUnderNoColor)
{
    pty::result result = pty::run([] {
        setenv("TERM", "xterm", 1);
        setenv("NO_COLOR", "1", 1);
        SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), 0x5D);
        return posix::cls({stdout, stderr});
    });
    EXPECT_EQ(result.status, 0);
    // Under NO_COLOR only the clearing sequence is written, with no colour sequence before it.
    EXPECT_EQ(result.output, "\x1b[H\x1b[2J\x1b[3J");
}

TEST(Cls, DoesNothingOnADumbTerminalOrWithoutOutput)
{
    pty::result result = pty::run([] {
        setenv("TERM", "dumb", 1);
        int first = posix::cls({stdout, stderr});
        setenv("TERM", "xterm", 1);
        // A dumb terminal and a null output stream both give status 0 and write nothing.
        int second = posix::cls({nullptr, stderr});
        return first == 0 && second == 0 ? 0 : 1;
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
}

}  // namespace
