// interpret(): outside programs, built-in names and the line as a whole.
#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "interpreter.h"
#include "scratch.h"

namespace {

using scratch::exists;
using scratch::listing;
using scratch::writefile;
using names = std::vector<std::string>;

// Each test has the argdump tool as ./argdump and reads back its runs.
class Runner : public scratch::folder {
protected:
    // Links ARGDUMP into the fresh folder as ./argdump and points ARGDUMP_FILE at record.log under
    // root, so every run of the tool appends its argv to one log that runs() reads back. The
    // variable goes through env, so its old value comes back when the fixture is destroyed.
    void SetUp() override
    {
        scratch::folder::SetUp();
        ASSERT_EQ(symlink(ARGDUMP, "argdump"), 0);
        env.set("ARGDUMP_FILE", (root + "/record.log").c_str());
    }

    // Sends descriptors 1 and 2 to temporary files for one interpret() call. Both texts are kept
    // in outtext and errtext, so each test sees only what this one line wrote. The status is
    // interpret's result, unchanged.
    int run(const char* line)
    {
        scratch::capture out(1), err(2);
        int status = posix::interpret(line);
        outtext = out.stop();
        errtext = err.stop();
        return status;
    }

    // The argv of each run of argdump, in order.
    std::vector<names> runs()
    {
        std::vector<names> result;
        names current;
        std::string text = scratch::readfile(root + "/record.log").value_or("");
        std::size_t start = 0, end;
        // Each line of the log is one argument, and a line reading "--end" closes a run. For
        // example "./argdump\none\n--end\n" gives {{"./argdump", "one"}}. A missing log reads as
        // "" and gives no runs. Text after the last newline, and arguments after the last "--end",
        // never form a run.
        while ((end = text.find('\n', start)) != std::string::npos) {
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line == "--end") {
                result.push_back(current);
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return result;
    }

    // A fixture member, so drive variables a test sets are restored when the fixture object is
    // destroyed after TearDown.
    scratch::environment env;
    std::string outtext, errtext;
};

// The parameter is the exit code argdump is asked to end with.
class RunnerStatus : public Runner, public ::testing::WithParamInterface<int> {};

TEST_P(RunnerStatus, PassesTheExitStatusThrough)
{
    std::string line = "argdump --exit=" + std::to_string(GetParam());
    EXPECT_EQ(run(line.c_str()), GetParam()) << errtext;
    EXPECT_EQ(runs().size(), 1u);
}

// 255 is the largest value an exit status can carry, so the top of the range must pass through
// unchanged too.
INSTANTIATE_TEST_SUITE_P(Values, RunnerStatus, ::testing::Values(0, 1, 3, 255));

TEST_F(Runner, ChainRunsWhileEachSucceedsAndGivesTheLastStatus)
{
    // The second command runs only because the first returned 0. The line's status is the last
    // command's, 5.
    EXPECT_EQ(run("argdump one && argdump two --exit=5"), 5);
    EXPECT_EQ(runs(), (std::vector<names>{{"./argdump", "one"}, {"./argdump", "two", "--exit=5"}}));
}

TEST_F(Runner, ChainStopsAtTheFirstFailure)
{
    // b exits with 3, so c and d never start: two records, and 3 as the status.
    EXPECT_EQ(run("argdump a && argdump b --exit=3 && argdump c && argdump d"), 3);
    std::vector<names> seen = runs();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (names{"./argdump", "b", "--exit=3"}));
}

TEST_F(Runner, ChainStopsAtAFailedBuiltIn)
{
    // Copying a missing source fails, so argdump never runs and no out file is left behind.
    EXPECT_NE(run("copy /b missing+also out && argdump never"), 0);
    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(exists("out"));
}

class RunnerSignal : public Runner, public ::testing::WithParamInterface<int> {};

TEST_P(RunnerSignal, KilledChildGives128PlusTheSignal)
{
    // The expected status is 128 plus the signal number, so SIGKILL (9) gives 137. The error text
    // must also mention the signal.
    std::string line = "argdump --signal=" + std::to_string(GetParam()) + " --exit=0";
    EXPECT_EQ(run(line.c_str()), 128 + GetParam());
    EXPECT_NE(errtext.find("signal"), std::string::npos) << errtext;
}

// SIGPIPE among them: we ignore it ourselves, the tools must not inherit that.
INSTANTIATE_TEST_SUITE_P(Signals, RunnerSignal, ::testing::Values(SIGTERM, SIGKILL, SIGPIPE));

TEST_F(Runner, KilledChildStopsTheChain)
{
    // Being killed counts as failing, so the && stops the chain after the first run.
    EXPECT_EQ(run("argdump --signal=15 && argdump never"), 128 + SIGTERM);
    EXPECT_EQ(runs().size(), 1u);
}

TEST_F(Runner, UnknownProgramGives9009)
{
    // Covers a bare name, a name with arguments, a backslash path and a redirect. Each must give
    // 9009 and nothing on standard output. "Frob >nul" shows that >nul hides standard output only,
    // so the complaint still reaches standard error.
    for (const char* line : {"frobnicate", "frobnicate x y", "tools\\nosuch -x", "Frob >nul"}) {
        EXPECT_EQ(run(line), 9009) << line;
        EXPECT_EQ(outtext, "") << line;
        EXPECT_NE(errtext.find("is not recognized"), std::string::npos) << line << ": " << errtext;
    }
    // The complaint quotes the program name as typed, without its arguments.
    EXPECT_EQ(run("frobnicate x"), 9009);
    EXPECT_NE(errtext.find("'frobnicate' is not recognized"), std::string::npos) << errtext;
}

TEST_F(Runner, ComplaintsAboutAProgramHonour2Nul)
{
    writefile("tool", "");
    ASSERT_EQ(chmod("tool", 0644), 0);
    // Unsetting Q's variable leaves Q: unmapped for the drive cases. The 0644 tool is not
    // executable and gives 1. With 2>nul, each kind of failure (unknown, unmapped, not executable,
    // killed, unmapped argument) must write nothing at all.
    env.set("VORNAKIT_DRIVE_Q", nullptr);
    const struct {
        const char* line;
        int status;
    } cases[] = {{"frobnicate x 2>nul", 9009},
                 {"Q:\\tools\\gbafix 2>nul", 9009},
                 {"tool 2>nul", 1},
                 {"argdump --signal=15 2>nul", 128 + SIGTERM},
                 {"argdump Q:\\x 2>nul", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), c.status) << c.line;
        EXPECT_EQ(errtext, "") << c.line;
        EXPECT_EQ(outtext, "") << c.line;
    }
}

TEST_F(Runner, ExecutableThatCannotStartFails)
{
    // Executable, but neither a program the system can load nor a script.
    writefile("garbage", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(64, '\0'));
    // The file has execute bits but its bytes are not a loadable program. The test asks only for a
    // nonzero status and some message, not for a particular code.
    ASSERT_EQ(chmod("garbage", 0755), 0);
    int status = run("garbage x");
    EXPECT_NE(status, 0);
    EXPECT_FALSE(errtext.empty());
}

TEST_F(Runner, BareNameNeverComesFromTheSearchPath)
{
    // ls and true exist on PATH, but not in this folder.
    EXPECT_EQ(run("ls"), 9009);
    EXPECT_EQ(run("true"), 9009);
    EXPECT_EQ(outtext, "");
}

TEST_F(Runner, UnmappedDriveGives9009)
{
    env.set("VORNAKIT_DRIVE_Q", nullptr);
    EXPECT_EQ(run("Q:\\tools\\gbafix x"), 9009);
    EXPECT_NE(errtext.find("VORNAKIT_DRIVE_Q"), std::string::npos) << errtext;
    // An argument on an unmapped drive stops the program before it starts.
    EXPECT_EQ(run("argdump Q:\\data\\x.bin"), 1);
    EXPECT_NE(errtext.find("VORNAKIT_DRIVE_Q"), std::string::npos) << errtext;
    EXPECT_TRUE(runs().empty());
}

TEST_F(Runner, DriveMappedToAMissingFolderIsNamed)
{
    // The mapped path does not exist, so the complaint adds a note on the drive as well as the
    // usual not-recognized line.
    env.set("VORNAKIT_DRIVE_C", (root + "/nowhere").c_str());
    EXPECT_EQ(run("C:\\devkitadv\\bin\\gcc -c main.c"), 9009);
    EXPECT_NE(errtext.find("drive C: is mapped to " + root + "/nowhere, which is not a folder"),
              std::string::npos) << errtext;
    EXPECT_NE(errtext.find("is not recognized"), std::string::npos) << errtext;
    // A drive that is there but lacks the program gets no such note.
    env.set("VORNAKIT_DRIVE_C", root.c_str());
    EXPECT_EQ(run("C:\\devkitadv\\bin\\gcc -c main.c"), 9009);
    EXPECT_EQ(errtext.find("drive C:"), std::string::npos) << errtext;
}

// What the line writes on standard error, run by a user the folder's modes
// apply to: as root, in a child that has become nobody.
std::string errorsasuser(const char* line)
{
    // Standard error of a forked child goes into a pipe, and the parent reads it until end of
    // file. Running as root, the child drops supplementary groups, then the group, then the user,
    // to 65534, and exits with 2 if any step fails. The order matters: setgroups and setgid need
    // the privilege that setuid gives up. The child's exit status is reaped and discarded, so only
    // the text comes back.
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return "(no pipe)";
    // Flushing before fork keeps pending stdio buffers from being written twice, once by each
    // process.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        dup2(pipefd[1], 2);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        posix::interpret(line);
        std::fflush(nullptr);
        _exit(0);
    }
    // The parent closes its own write end so that read sees end of file once the child's copy
    // closes.
    close(pipefd[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(pipefd[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

TEST_F(Runner, DriveMappedToAFolderThatCannotBeEnteredIsNamed)
{
    // Mode 0755 on root lets the child, which may have dropped to another user, reach the folders
    // inside.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(mkdir("locked", 0), 0);  // there, but no way in
    ASSERT_EQ(mkdir("shut", 0755), 0);
    ASSERT_EQ(mkdir("shut/drive", 0755), 0);
    // locked cannot be entered itself. shut/drive is fine, but shut at mode 0 blocks the way to
    // it. Both must give the "cannot enter" note, never "not a folder".
    ASSERT_EQ(chmod("shut", 0), 0);  // the folder is fine, the way to it is not
    for (const char* drive : {"locked", "shut/drive"}) {
        std::string folder = root + "/" + drive;
        env.set("VORNAKIT_DRIVE_C", folder.c_str());
        std::string errors = errorsasuser("C:\\devkitadv\\bin\\gcc -c main.c");
        EXPECT_NE(errors.find("drive C: is mapped to " + folder + ", which this user cannot enter"),
                  std::string::npos) << errors;
        EXPECT_EQ(errors.find("not a folder"), std::string::npos) << errors;
    }
    // Permissions are given back here. If an assertion stops the test earlier, TearDown still sets
    // each folder to 0700 before removing it.
    ASSERT_EQ(chmod("shut", 0755), 0);
    ASSERT_EQ(chmod("locked", 0755), 0);
}

TEST_F(Runner, NotExecutableIsAccessDenied)
{
    writefile("tool", "\x7f" "ELF not really");
    ASSERT_EQ(chmod("tool", 0644), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    // A 0644 file and a folder both give "Access is denied", with a status that is nonzero and
    // distinct from the 9009 for a name that is not found.
    for (const char* line : {"tool", "folder x"}) {
        int status = run(line);
        EXPECT_NE(status, 0) << line;
        EXPECT_NE(status, 9009) << line;
        EXPECT_NE(errtext.find("Access is denied"), std::string::npos) << line << ": " << errtext;
    }
}

TEST_F(Runner, ProgramByDrivePathAndSubfolder)
{
    ASSERT_EQ(mkdir("drive", 0755), 0);
    ASSERT_EQ(mkdir("drive/devkitadv", 0755), 0);
    ASSERT_EQ(symlink(ARGDUMP, "drive/devkitadv/gcc"), 0);
    ASSERT_EQ(mkdir("my tools", 0755), 0);
    ASSERT_EQ(symlink(ARGDUMP, "my tools/gbfs"), 0);
    env.set("VORNAKIT_DRIVE_C", (root + "/drive").c_str());

    // The lower-case drive letter maps the same way. A drive path reaches argv[0] as the full
    // mapped path, while the quoted subfolder name keeps its space and its relative form, with '/'
    // in place of '\'.
    EXPECT_EQ(run("C:\\devkitadv\\gcc -c main.c"), 0) << errtext;
    EXPECT_EQ(run("c:\\devkitadv\\gcc --exit=7"), 7) << errtext;
    EXPECT_EQ(run("\"my tools\\gbfs\" out.gbfs"), 0) << errtext;
    EXPECT_EQ(runs(), (std::vector<names>{{root + "/drive/devkitadv/gcc", "-c", "main.c"},
                                          {root + "/drive/devkitadv/gcc", "--exit=7"},
                                          {"my tools/gbfs", "out.gbfs"}}));
}

TEST_F(Runner, ArgumentsAreMappedAndExpanded)
{
    env.set("VORNAKIT_DRIVE_C", "/drive/c");
    ASSERT_EQ(mkdir("lz", 0755), 0);
    for (const char* name : {"b.o", "A.o", "c.O", "main.c", "lz/x.lz", "lz/W.LZ", "lz/y.txt"})
        writefile(name, "");
    // Expected, in order: backslashes become '/', C: maps to /drive/c (which need not exist), and
    // quoted backslashes convert too. *.o matches ignoring case and is sorted. Quoted "*.o",
    // unmatched *.zz and quoted "lz\*.lz" stay literal. m?in.c matches main.c.
    EXPECT_EQ(run("argdump sub\\x.o C:\\dir\\f \"q\\uoted\" *.o \"*.o\" *.zz lz\\*.lz \"lz\\*.lz\" m?in.c"),
              0)
        << errtext;
    EXPECT_EQ(runs(), (std::vector<names>{{"./argdump", "sub/x.o", "/drive/c/dir/f", "q/uoted", "A.o",
                                           "b.o", "c.O", "*.o", "*.zz", "lz/W.LZ", "lz/x.lz",
                                           "lz/*.lz", "main.c"}}));
}

TEST_F(Runner, WildcardOnAMappedDrive)
{
    ASSERT_EQ(mkdir("drive", 0755), 0);
    ASSERT_EQ(mkdir("drive/lz", 0755), 0);
    writefile("drive/lz/b.lz", "");
    writefile("drive/lz/a.lz", "");
    env.set("VORNAKIT_DRIVE_C", (root + "/drive").c_str());
    // Both the rooted form and the drive-relative form "c:lz\?.LZ" expand to the same two files.
    // The order is sorted, with a.lz before b.lz, even though b.lz was written first.
    EXPECT_EQ(run("argdump C:\\lz\\*.lz c:lz\\?.LZ"), 0) << errtext;
    EXPECT_EQ(runs(), (std::vector<names>{{"./argdump", root + "/drive/lz/a.lz", root + "/drive/lz/b.lz",
                                           root + "/drive/lz/a.lz", root + "/drive/lz/b.lz"}}));
}

// A name that a wildcard brings in is never an option, and never a pipe a
// program would wait on forever.
TEST_F(Runner, ExpandedNamesAreNeverOptionsNorSpecialFiles)
{
    ASSERT_EQ(mkdir("-Bx.o", 0755), 0);
    ASSERT_EQ(mkdir("lz", 0755), 0);
    for (const char* name : {"-Wl,--wrap=main.o", "a.o", "-", "lz/-x.lz"})
        writefile(name, "");
    ASSERT_EQ(mkfifo("stale.o", 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.o"), 0);
    // A match starting with '-' gets a "./" prefix: the folder -Bx.o, the file "-" and "-Wl,...".
    // lz/-x.lz already starts with its folder and stays as it is. The fifo stale.o and zero.o, a
    // link to a device, are left out. LZ matches the folder lz ignoring case. -o and main.elf,
    // typed explicitly, are untouched.
    EXPECT_EQ(run("argdump -o main.elf *.o LZ\\*.lz -*"), 0) << errtext;
    EXPECT_EQ(runs(), (std::vector<names>{{"./argdump", "-o", "main.elf", "./-Bx.o",
                                           "./-Wl,--wrap=main.o", "a.o", "lz/-x.lz", "./-", "./-Bx.o",
                                           "./-Wl,--wrap=main.o"}}));
}

TEST_F(Runner, EmptyAndBlankArgumentsSurvive)
{
    // "" stays as an empty argument, "a b" stays one argument with its space, and x""y joins into
    // xy.
    EXPECT_EQ(run("argdump \"\" \"a b\" x\"\"y"), 0) << errtext;
    EXPECT_EQ(runs(), (std::vector<names>{{"./argdump", "", "a b", "xy"}}));
}

TEST_F(Runner, NothingGoesThroughAShell)
{
    names before = listing();
    EXPECT_EQ(run("argdump $(touch pwned1) ;touch pwned2 `touch pwned3` \"$(touch pwned4)\" $HOME "
                  "'x' x;touch pwned5"),
              0)
        << errtext;
    // Shell syntax reaches argdump as plain words: $(...), backticks, ';', single quotes and $HOME
    // are all passed through unexpanded. Only inside double quotes do the spaces stay within one
    // argument.
    EXPECT_EQ(runs(), (std::vector<names>{{"./argdump", "$(touch", "pwned1)", ";touch", "pwned2",
                                           "`touch", "pwned3`", "$(touch pwned4)", "$HOME", "'x'",
                                           "x;touch", "pwned5"}}));
    names after = listing();
    // Only argdump and its log exist, so none of the touch commands ran.
    EXPECT_EQ(after, (names{"argdump", "record.log"}));
}

TEST_F(Runner, ShellFormsAreRefusedAndRunNothing)
{
    // Covers a pipe, a redirect to a real file, a single '&', '<' and a leading &&. Each must be
    // refused with a message before anything starts.
    for (const char* line : {"argdump | argdump", "argdump >out.txt", "argdump 2>err.txt",
                             "argdump & argdump", "argdump < argdump", "&& argdump"}) {
        EXPECT_NE(run(line), 0) << line;
        EXPECT_FALSE(errtext.empty()) << line;
    }
    EXPECT_TRUE(runs().empty());
    // Not even record.log exists, since no run started, and no redirect target was created.
    EXPECT_EQ(listing(), (names{"argdump"}));
}

TEST_F(Runner, NulSilencesOnlyTheStreamItNames)
{
    EXPECT_EQ(run("argdump --say=hello --warn=oops >nul"), 0);
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(errtext, "oops\n");
    EXPECT_EQ(run("argdump --say=hello --warn=oops 2>nul"), 0);
    EXPECT_EQ(outtext, "hello\n");
    EXPECT_EQ(errtext, "");
    // ">NUL" works in upper case and directly after an argument with no space before it.
    EXPECT_EQ(run("argdump --say=hello --warn=oops>NUL 2>nul"), 0);
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(errtext, "");
    EXPECT_EQ(run("argdump --say=hello --warn=oops"), 0);
    EXPECT_EQ(outtext, "hello\n");
    EXPECT_EQ(errtext, "oops\n");
}

TEST_F(Runner, NulAppliesToItsOwnCommandInAChain)
{
    // The >nul applies to the first command only, so "two" still reaches standard output.
    EXPECT_EQ(run("argdump --say=one >nul && argdump --say=two"), 0);
    EXPECT_EQ(outtext, "two\n");
}

TEST_F(Runner, BuiltInOutputComesBeforeTheNextProgram)
{
    writefile("a", "A");
    EXPECT_EQ(run("copy /b a a2 && argdump --say=after"), 0) << errtext;
    // The built-in's buffered output must be flushed before the next program writes. Otherwise
    // "after" could land in the captured file first.
    EXPECT_EQ(outtext, "        1 file(s) copied.\nafter\n");
}

TEST_F(Runner, EmptyLineDoesNothing)
{
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(run("   "), 0);
    EXPECT_TRUE(runs().empty());
}

TEST_F(Runner, BuiltInNamesIgnoreCase)
{
    for (const char* name : {"a.o", "b.o", "c.o", "d.o", "e.gba"})
        writefile(name, "");
    // The names match ignoring case, so "Del B.O" removes b.o. ERASE acts as del, and ">nul" after
    // a file name silences only the message.
    EXPECT_EQ(run("DEL a.o"), 0) << errtext;
    EXPECT_EQ(run("Del B.O"), 0) << errtext;
    EXPECT_EQ(run("dEl c.o>nul"), 0) << errtext;
    EXPECT_EQ(run("ERASE d.o"), 0) << errtext;
    EXPECT_EQ(run("COPY /B e.gba f.gba>nul"), 0) << errtext;
    EXPECT_EQ(listing(), (names{"argdump", "e.gba", "f.gba"}));
    EXPECT_EQ(outtext, "");

    // Standard output is a file here: nothing to clear, nothing written.
    for (const char* line : {"cls", "CLS", "Cls"}) {
        EXPECT_EQ(run(line), 0) << line;
        EXPECT_EQ(outtext, "") << line;
    }
    // The two bytes "xy" feed two pauses, each taking one byte. PAUSE prints the prompt and a
    // newline, while "Pause >nul" prints nothing. Nothing is left unread afterwards.
    scratch::feedstdin keys("xy");
    EXPECT_EQ(run("PAUSE"), 0);
    EXPECT_EQ(outtext, "Press any key to continue . . . \n");
    EXPECT_EQ(run("Pause >nul"), 0);
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(keys.rest(), "");
}

// del reads its own pattern, as cmd.exe's does: quotes do not make it literal.
TEST_F(Runner, DelTakesAQuotedPattern)
{
    for (const char* name : {"a.o", "b b.o", "c.c"})
        writefile(name, "");
    // "b b.o", whose name holds a space, is matched and removed as well.
    EXPECT_EQ(run("del \"*.o\""), 0) << errtext;
    EXPECT_EQ(listing(), (names{"argdump", "c.c"}));
}

// The programs' own lines copy binary to a file only, as ever: a folder
// target is an error there, and joining adds no end-of-file byte.
TEST_F(Runner, CopyOnTheProgramsOwnLinesKeepsItsOldRules)
{
    writefile("a", "A");
    ASSERT_EQ(mkdir("dir", 0755), 0);
    // Neither a folder target nor a missing target is accepted, and nothing lands in dir.
    EXPECT_NE(run("copy a dir"), 0);
    EXPECT_NE(run("copy a"), 0);
    EXPECT_EQ(scratch::listing("dir"), names{});
    EXPECT_EQ(run("copy a+a c >nul"), 0) << errtext;
    EXPECT_EQ(scratch::readfile("c"), "AA");
}

TEST_F(Runner, BuiltInStreamsHonourNul)
{
    writefile("a", "A");
    EXPECT_EQ(run("copy /b a b"), 0);
    EXPECT_EQ(outtext, "        1 file(s) copied.\n");
    EXPECT_EQ(run("copy /b a+b c>nul"), 0);
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(scratch::readfile("c"), "AA");

    // With no match, del still returns 0. Its "Could Not Find" goes to standard error, so >nul
    // does not hide it and only 2>nul does.
    EXPECT_EQ(run("del *.zz"), 0);
    EXPECT_NE(errtext.find("Could Not Find"), std::string::npos) << errtext;
    EXPECT_EQ(run("del *.zz>nul"), 0);
    EXPECT_NE(errtext.find("Could Not Find"), std::string::npos) << errtext;
    EXPECT_EQ(run("del *.zz 2>nul"), 0);
    EXPECT_EQ(errtext, "");
    // A failing copy gives 1, writes nothing under 2>nul, and leaves the existing c as "AA".
    EXPECT_EQ(run("copy /b nosuch c 2>nul"), 1);
    EXPECT_EQ(errtext, "");
    EXPECT_EQ(scratch::readfile("c"), "AA");
}

}  // namespace
