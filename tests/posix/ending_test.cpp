// Whatever signal ends a program, its undo actions run first, once, and the
// program still ends by that signal; a temporary being written never
// outlives it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ending.h"
#include "ending_signals.h"
#include "replace.h"
#include "scratch.h"

namespace {

int undopipe = -1;

void tellparent(void* data)
{
    (void)!write(undopipe, static_cast<const char*>(data), 1);
}

struct ended {
    int signal = 0;       // what ended the child, 0 if it exited
    int status = -1;      // its exit status otherwise
    std::string undone;   // what its undo actions wrote, in order
};

// Runs `body` in a child with a pipe for tellparent, and sees how it ended.
template <typename Body>
ended inchild(Body body)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        undopipe = fds[1];
        // As a program started by a shell finds them, whatever ran the tests.
        for (int signal : vornakit_ending_signals)
            std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        body();
        _exit(0);
    }
    close(fds[1]);
    ended result;
    char buffer[64];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.undone.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    else
        result.status = WEXITSTATUS(status);
    return result;
}

std::vector<int> everyendingsignal()
{
    std::vector<int> all(std::begin(vornakit_ending_signals), std::end(vornakit_ending_signals));
#if defined(SIGRTMIN)
    all.push_back(SIGRTMIN);
    all.push_back(SIGRTMAX);
#endif
    return all;
}

}  // namespace

// The list the programs and drive C share holds the signals one of the two
// lists of old lacked.
TEST(EndingSignals, HoldEveryOneThatEndsAProgram)
{
    std::vector<int> all = everyendingsignal();
    auto has = [&](int signal) { return std::find(all.begin(), all.end(), signal) != all.end(); };
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ,
                       SIGABRT, SIGSEGV})
        EXPECT_TRUE(has(signal)) << strsignal(signal);
#if defined(SIGSTKFLT)
    EXPECT_TRUE(has(SIGSTKFLT));
#endif
#if defined(SIGPOLL)
    EXPECT_TRUE(has(SIGPOLL));
#endif
    for (int notending : {SIGCHLD, SIGCONT, SIGTSTP, SIGWINCH, SIGURG})
        EXPECT_FALSE(has(notending)) << strsignal(notending);
}

TEST(Ending, EverySignalRunsTheUndoActionsOnceThenEndsByIt)
{
    for (int signal : everyendingsignal()) {
        SCOPED_TRACE(strsignal(signal));
        ended result = inchild([signal] {
            static const char first = 'a', second = 'b';
            ending::push(tellparent, const_cast<char*>(&first));
            ending::push(tellparent, const_cast<char*>(&second));
            raise(signal);
            // A handler that returned without ending us.
            _exit(42);
        });
        EXPECT_EQ(result.signal, signal);
        EXPECT_EQ(result.undone.size(), 2u);
        EXPECT_NE(result.undone.find('a'), std::string::npos);
        EXPECT_NE(result.undone.find('b'), std::string::npos);
    }
}

TEST(Ending, AForgottenActionDoesNotRunAndUndoAllRunsTheRestOnce)
{
    ended result = inchild([] {
        static const char kept = 'k', dropped = 'd';
        int handle = ending::push(tellparent, const_cast<char*>(&dropped));
        ending::push(tellparent, const_cast<char*>(&kept));
        ending::forget(handle);
        ending::undoall();
        raise(SIGTERM);
    });
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(result.undone, "k");
}

// nohup: a signal ignored by whoever started us cannot end us, with undo
// actions or without.
TEST(Ending, AnIgnoredSignalStaysIgnored)
{
    ended result = inchild([] {
        std::signal(SIGHUP, SIG_IGN);
        static const char mark = 'x';
        ending::push(tellparent, const_cast<char*>(&mark));
        raise(SIGHUP);
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.undone, "");
}

// Held back while the blocker lives, the signal ends the program once it
// goes, after the undo actions.
TEST(Ending, TheBlockerHoldsASignalBackUntilItGoes)
{
    ended result = inchild([] {
        static const char before = 'b', undo = 'u';
        ending::push(tellparent, const_cast<char*>(&undo));
        {
            ending::blocker held;
            raise(SIGINT);
            tellparent(const_cast<char*>(&before));
        }
        _exit(42);
    });
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_EQ(result.undone, "bu");
}

namespace {

std::string fixedname(const std::string& target) { return target + ".partial"; }

}  // namespace

class Replace : public scratch::folder {};

TEST_F(Replace, ASignalWhileWritingRemovesTheTemporaryAndKeepsTheTarget)
{
    std::string target = root + "/out.bin";
    scratch::writefile(target, "old");
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal));
        ended result = inchild([&] {
            std::string temp;
            int fd = replace::create(target, temp, fixedname);
            if (fd < 0 || write(fd, "new", 3) != 3)
                _exit(1);
            raise(signal);
            _exit(42);
        });
        EXPECT_EQ(result.signal, signal);
        EXPECT_FALSE(scratch::exists(target + ".partial"));
        EXPECT_EQ(scratch::readfile(target), "old");
    }
}

TEST_F(Replace, CommitPutsTheWholeFileInPlaceWithTheModeAsked)
{
    for (bool keepmode : {true, false}) {
        SCOPED_TRACE(keepmode ? "keeping the target's mode" : "with a new file's mode");
        std::string target = root + "/out.bin";
        scratch::writefile(target, "old");
        ASSERT_EQ(chmod(target.c_str(), 0604), 0);
        std::string temp;
        mode_t mask = umask(022);
        int fd = replace::create(target, temp, fixedname);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(write(fd, "new", 3), 3);
        ASSERT_TRUE(replace::commit(fd, temp, target, keepmode)) << std::strerror(errno);
        umask(mask);
        EXPECT_EQ(scratch::readfile(target), "new");
        EXPECT_FALSE(scratch::exists(temp));
        struct stat status;
        ASSERT_EQ(stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, keepmode ? 0604u : 0644u);
    }
}

// A name someone made first is passed over, never opened or truncated; a
// failed commit leaves the target and, after discard, nothing else.
TEST_F(Replace, TakenNamesAndAFailedCommitLeaveOthersFilesAlone)
{
    std::string target = root + "/out.bin", taken = root + "/taken";
    scratch::writefile(target, "old");
    scratch::writefile(taken, "someone's");
    std::vector<std::string> names = {taken, root + "/free"};
    std::size_t next = 0;
    std::string temp;
    int fd = replace::create(target, temp, [&](const std::string&) { return names.at(next++); });
    ASSERT_GE(fd, 0);
    EXPECT_EQ(temp, root + "/free");
    EXPECT_EQ(scratch::readfile(taken), "someone's");
    // Over a folder that is not empty the rename fails.
    std::string folder = root + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    scratch::writefile(folder + "/inside", "x");
    EXPECT_FALSE(replace::commit(fd, temp, folder, false));
    EXPECT_NE(errno, 0);
    replace::discard(-1, temp);
    EXPECT_FALSE(scratch::exists(temp));
    EXPECT_EQ(scratch::readfile(target), "old");
    EXPECT_EQ(scratch::listing(root), (std::vector<std::string>{"folder", "out.bin", "taken"}));
}
