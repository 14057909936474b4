#include "program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "ending.h"
#include "launch.h"
#include "process.h"
#include "status.h"
#include "win32_console.h"

extern char** environ;

namespace posix {

namespace {

// Signals that end a build: while a program runs they go to its whole
// process group (gcc, collect2, ld alike), we wait for it, then end as the
// signal would. Ctrl-C on a terminal reaches that group directly.
const int forwarded[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t forwardedcount = sizeof forwarded / sizeof *forwarded;

volatile sig_atomic_t runninggroup = 0;
volatile sig_atomic_t received = 0;
volatile sig_atomic_t continued = 0;

void forward(int signal)
{
    int error = errno;
    received = signal;
    if (runninggroup > 0)
        kill(-runninggroup, signal);
    errno = error;
}

void notecontinue(int) { continued = continued + 1; }

double now()
{
    timespec clock;
    clock_gettime(CLOCK_MONOTONIC, &clock);
    return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) / 1e9;
}

void nap()
{
    const timespec tick = {0, 10 * 1000 * 1000};
    nanosleep(&tick, nullptr);
}

// How long a tool gets to end after the signal that ends the build, before
// its whole group is killed: gcc takes milliseconds; one that ignores the
// signal would otherwise keep writing into the folder after we are gone.
constexpr double graceseconds = 3;

// The end of a tool's group once a signal ended the build: after the grace
// period, SIGKILL for all of it, said once.
class ending {
public:
    ending(pid_t group, const std::string& shown) : group(group), shown(shown) {}
    // Called while we wait; true once we should wait no more (SIGKILL sent
    // a grace period ago and something, a zombie nobody reaps, is still there).
    bool overdue(int signal)
    {
        if (start == 0)
            start = now();
        double waited = now() - start;
        if (!killed && waited >= graceseconds) {
            std::fprintf(stderr, "%s: %s did not end on %s within %g s; killing it\n", programname(),
                         shown.c_str(), sigdescr(signal), graceseconds);
            std::fflush(stderr);
            kill(-group, SIGKILL);
            killed = true;
        }
        return killed && waited >= 2 * graceseconds;
    }

private:
    static const char* sigdescr(int signal)
    {
        switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGQUIT: return "SIGQUIT";
        default: return "the signal";
        }
    }
    pid_t group;
    const std::string& shown;
    double start = 0;
    bool killed = false;
};

// Orphans of the tool's children come to us rather than to init, so we can
// reap them and know when the group is gone.
void becomereaper()
{
#if defined(PR_SET_CHILD_SUBREAPER)
    static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)done;
#endif
}

void reapgroup(pid_t group)
{
    int status;
    while (waitpid(-group, &status, WNOHANG) > 0) {
    }
}

// A build ended by a signal ends only once every process of the tool's
// group (the compiler the driver started, too) is gone.
void waitgroupgone(pid_t group, ending& end, int signal)
{
    for (;;) {
        reapgroup(group);
        if (kill(-group, 0) != 0 && errno == ESRCH)
            return;
        if (end.overdue(signal))
            return;
        nap();
    }
}

// The terminal whose foreground group is ours, among fds 0-2, or -1. Not
// when one of them is a pipe: a pager or tee beside us in a pipeline shares
// our group, and handing the terminal away would stop a pager that reads
// it. Then a signal from the terminal reaches us and we pass it on.
int foregroundterminal()
{
    struct stat info;
    for (int fd = 0; fd <= 2; ++fd)
        if (fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
            return -1;
    pid_t ours = getpgrp();
    for (int fd = 0; fd <= 2; ++fd)
        if (isatty(fd) && tcgetpgrp(fd) == ours)
            return fd;
    return -1;
}

// tcsetpgrp from a background group would stop us with SIGTTOU.
void giveterminal(int terminal, pid_t group)
{
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcsetpgrp(terminal, group);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Waits for the child's group leader, following it through stops: Ctrl-Z
// stops the child's group, and we stop ours too, as the terminal would have
// (an orphaned group ignores it, as the kernel would); once continued we
// hand the terminal back and continue the child.
bool waitfor(pid_t child, int terminal, int& status, ending& end)
{
    for (;;) {
        // Once a signal came, wait in steps so a tool that ignores it can
        // be killed when its grace period is over.
        int signal = received;
        pid_t got = waitpid(child, &status, WUNTRACED | (signal ? WNOHANG : 0));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            end.overdue(signal);
            nap();
            continue;
        }
        if (!WIFSTOPPED(status))
            return true;
        int stop = WSTOPSIG(status);
        if (stop != SIGTSTP && stop != SIGTTIN && stop != SIGTTOU)
            continue;  // stopped by someone else's SIGSTOP: theirs to continue
        if (terminal >= 0 && (stop == SIGTTIN || stop == SIGTTOU) && tcgetpgrp(terminal) != child) {
            // It used the terminal before we handed it over.
            giveterminal(terminal, child);
            kill(-child, SIGCONT);
            continue;
        }
        if (terminal >= 0)
            giveterminal(terminal, getpgrp());
        sig_atomic_t before = continued;
        kill(0, stop);
        if (continued == before && terminal < 0) {
            // Our group was not stopped (an orphaned group never is), and
            // the child would stop again at once for want of the terminal:
            // end it, as the kernel does with an orphaned stopped group.
            kill(-child, SIGHUP);
        }
        if (terminal >= 0)
            giveterminal(terminal, child);
        kill(-child, SIGCONT);
    }
}

// Phase 1, signals: while the program runs, the signals that end a build
// go to its group; they are held back until its group is known, and the
// handlers we found come back when it is done.
class forwarding {
public:
    forwarding()
    {
        sigemptyset(&held);
        for (int signal : forwarded)
            sigaddset(&held, signal);
        sigaddset(&held, SIGCONT);
        sigprocmask(SIG_BLOCK, &held, &original);
        struct sigaction handler = {};
        sigemptyset(&handler.sa_mask);
        handler.sa_handler = forward;
        for (std::size_t i = 0; i < forwardedcount; ++i) {
            sigaction(forwarded[i], nullptr, &previous[i]);
            // An ignored signal (nohup) stays ignored, for us and the child.
            if (previous[i].sa_handler != SIG_IGN)
                sigaction(forwarded[i], &handler, nullptr);
        }
        handler.sa_handler = notecontinue;
        sigaction(SIGCONT, &handler, &previouscontinue);
        received = 0;
    }
    // The child's group is known: signals may come.
    void release() { sigprocmask(SIG_SETMASK, &original, nullptr); }
    void restore()
    {
        sigprocmask(SIG_BLOCK, &held, nullptr);
        runninggroup = 0;
        for (std::size_t i = 0; i < forwardedcount; ++i)
            sigaction(forwarded[i], &previous[i], nullptr);
        sigaction(SIGCONT, &previouscontinue, nullptr);
        sigprocmask(SIG_SETMASK, &original, nullptr);
    }
    const sigset_t& mask() const { return original; }

private:
    sigset_t held, original;
    struct sigaction previous[forwardedcount], previouscontinue;
};

// Phase 2, spawn: the child in a process group of its own, with the
// terminal when it is ours, SIGPIPE back to its default. The error of
// posix_spawn, or 0.
int spawnchild(const std::vector<std::string>& argv, const std::vector<std::string>* typed, bool quietout,
               bool quieterr, const forwarding& signals, int terminal, pid_t& child)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quietout)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (quieterr)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP |
                                              POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigmask(&attributes, &signals.mask());
    // A tool left outside the terminal's foreground group (our output goes
    // to a pipe) would be stopped for each line it writes there under
    // `stty tostop`: it starts with SIGTTOU ignored, and writes.
    struct sigaction handler = {}, previousttou;
    sigemptyset(&handler.sa_mask);
    handler.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, nullptr, &previousttou);
    if (terminal < 0)
        sigaction(SIGTTOU, &handler, nullptr);

    std::vector<char*> args;
    auto spawn = [&](const std::vector<std::string>& words) {
        args.clear();
        for (const std::string& arg : words)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        return posix_spawn(&child, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    };
    int error = spawn(argv);
    // Too many names for one command line: our tools expand a pattern
    // themselves, so it goes to them as typed.
    if (error == E2BIG && typed)
        error = spawn(*typed);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    sigaction(SIGTTOU, &previousttou, nullptr);
    return error;
}

// Phase 4, status: what cmd would give for how the program ended.
int statusof(const std::string& shown, int error, bool waited, int status, std::FILE* err)
{
    if (error != 0) {
        if (err)
            std::fprintf(err, "cannot run %s: %s\n", shown.c_str(), std::strerror(error));
        return error == ENOENT ? notfoundstatus : 1;
    }
    if (!waited)
        return 1;
    if (WIFSIGNALED(status)) {
        if (err)
            std::fprintf(err, "%s was ended by signal %d (%s)\n", shown.c_str(), WTERMSIG(status),
                         strsignal(WTERMSIG(status)));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

// The same, with the pattern words as typed, for the file a lookup found.
bool launch(const std::string& shown, const std::vector<std::string>& argv, const std::vector<std::string>* typed,
            std::vector<std::string>& run, std::vector<std::string>& runtyped, std::FILE* err)
{
    std::string why;
    if (!launchargs(argv, run, why)) {
        if (err)
            std::fprintf(err, "'%s' is %s: %s\n", shown.c_str(), why.c_str(), argv[0].c_str());
        return false;
    }
    if (typed) {
        runtyped = *typed;
        runtyped[0] = run[0];
        if (run.size() > argv.size())
            runtyped.insert(runtyped.begin() + 1, run[1]);
    }
    return true;
}

}  // namespace

int runprogram(const std::string& shown, const std::vector<std::string>& argv, bool quietout,
               bool quieterr, const std::vector<std::string>* typed)
{
    const std::string& path = argv.at(0);
    // Our complaints about the program belong to its error stream: 2>nul
    // silences them, as it does cmd.exe's.
    std::FILE* err = quieterr ? nullptr : stderr;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (err)
            std::fprintf(err,
                         "'%s' is not recognized as an internal or external command,\n"
                         "operable program or batch file.\n",
                         shown.c_str());
        return notfoundstatus;
    }
    // The cartridge's name alone opens it, as its file type did on Windows.
    if (S_ISREG(info.st_mode) && iscartridge(path) && access(path.c_str(), X_OK) != 0)
        return opencartridge(shown, path, {quietout ? nullptr : stdout, err});
    if (S_ISDIR(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        if (!iswindowsprogram(path) || S_ISDIR(info.st_mode)) {
            if (err)
                std::fprintf(err, "Access is denied: %s\n", shown.c_str());
            return 1;
        }
    }
    std::vector<std::string> run, runtyped;
    if (!launch(shown, argv, typed, run, runtyped, err))
        return notfoundstatus;
    becomereaper();

    forwarding signals;
    int terminal = foregroundterminal();
    pid_t child = 0;
    int error = spawnchild(run, typed ? &runtyped : nullptr, quietout, quieterr, signals, terminal, child);
    if (error == 0) {
        runninggroup = child;
        if (terminal >= 0)
            giveterminal(terminal, child);
    }
    signals.release();

    // Phase 3, wait: for the child, through its stops, and for its whole
    // group once a signal ended the build.
    int status = 0;
    ending end(child, shown);
    bool waited = error == 0 && waitfor(child, terminal, status, end);
    // A signal that ended the build: the program was ended by it, so are we,
    // once all it started is gone. Ctrl-C or Ctrl-\\ typed on the terminal
    // went to the program alone.
    int signal = received;
    bool typedonterminal = !signal && waited && terminal >= 0 && WIFSIGNALED(status) &&
                           (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT);
    if (typedonterminal)
        signal = WTERMSIG(status);
    if (signal && error == 0)
        waitgroupgone(child, end, signal);
    else if (error == 0)
        reapgroup(child);

    signals.restore();
    if (terminal >= 0)
        giveterminal(terminal, getpgrp());
    if (signal) {
        std::fflush(nullptr);
        ::ending::undoall();
        std::signal(signal, SIG_DFL);
        // Typed on the terminal, the key would have reached our whole group
        // had we kept the terminal: a shell running us in a loop must see it
        // too, or it goes on with the next iteration.
        if (typedonterminal)
            kill(0, signal);
        raise(signal);
    }
    return statusof(shown, error, waited, status, err);
}

}  // namespace posix
