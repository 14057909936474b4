#include "interpreter.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "builtin_table.h"
#include "builtins.h"
#include "shell.h"
#include "cmdline.h"
#include "paths.h"
#include "program.h"
#include "status.h"
#include "text.h"
#include "wildcard.h"

namespace posix {

namespace {

// A reader that goes away (| head) must not end a build half way.
const bool sigpipeignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// "not recognized" alone would hide the cause when a whole drive is
// missing, as with VORNAKIT_DRIVE_C set to a folder that is not there.
void warnmissingdrive(const std::string& name, streams io)
{
    std::string folder, error;
    if (!io.err || !hasdrive(name) || !drivefolder(name[0], folder, error))
        return;
    // A folder the user may not enter (or reach) is there all the same.
    struct stat info;
    const char* what = nullptr;
    if (stat(folder.c_str(), &info) != 0)
        what = errno == EACCES ? "which this user cannot enter" : "which is not a folder";
    else if (!S_ISDIR(info.st_mode))
        what = "which is not a folder";
    else if (access(folder.c_str(), X_OK) != 0)
        what = "which this user cannot enter";
    if (what)
        std::fprintf(io.err, "drive %c: is mapped to %s, %s\n",
                     std::toupper(static_cast<unsigned char>(name[0])), folder.c_str(), what);
}

int runprogram(const command& cmd, streams io, batchhooks* hooks)
{
    const std::string& name = cmd.words[0].text;
    std::string path, error;
    if (hooks) {
        int status;
        if (!hooks->findprogram(name, io, path, status))
            return status;
    } else {
        if (!mappath(name, path, error)) {
            if (io.err)
                std::fprintf(io.err, "%s: %s\n", name.c_str(), error.c_str());
            return notfoundstatus;
        }
        warnmissingdrive(name, io);
        // A bare name runs from the current folder, never from a search path.
        path = tools::existingspelling(path);
    }
    std::vector<std::string> argv{path.find('/') == std::string::npos ? "./" + path : path};
    // The same with patterns as typed, for a list of matches too long to run.
    std::vector<std::string> typed{argv[0]};
    for (std::size_t i = 1; i < cmd.words.size(); ++i) {
        const word& arg = cmd.words[i];
        std::string mapped;
        if (!mapargument(arg.text, mapped, error)) {
            if (io.err)
                std::fprintf(io.err, "%s: %s\n", arg.text.c_str(), error.c_str());
            return 1;
        }
        // The Windows C runtime expands wildcards for the program; a pattern
        // that matches nothing reaches it unchanged.
        std::vector<std::string> matches;
        if (!arg.quoted && tools::ispattern(mapped))
            matches = tools::expandpattern(mapped, tools::entries::filesandfolders);
        typed.push_back(mapped);
        if (matches.empty())
            argv.push_back(mapped);
        for (std::string& match : matches) {
            // A file named "-Bx.o" must reach the program as a name, never
            // as one of its options.
            if (match[0] == '-')
                match.insert(0, "./");
            argv.push_back(std::move(match));
        }
    }
    return posix::runprogram(name, argv, io.out == nullptr, io.err == nullptr, &typed);
}

// Batch mode's > >> 2> 2>&1: our own fds 1 and 2 point at the files while
// the command runs, so built-ins and programs alike write there.
class redirection {
public:
    bool open(const command& cmd, std::FILE* err)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        return point(1, cmd.outfile, cmd.outappend, err) && point(2, cmd.errfile, cmd.errappend, err) &&
               (!cmd.errtoout || cmd.nulout || (keep(2) && dup2(1, 2) == 2));
    }
    ~redirection()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 1; fd <= 2; ++fd)
            if (saved[fd] >= 0) {
                dup2(saved[fd], fd);
                close(saved[fd]);
            }
    }

private:
    bool keep(int fd)
    {
        if (saved[fd] < 0)
            saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        return saved[fd] >= 0;
    }
    bool point(int fd, const std::string& target, bool append, std::FILE* err)
    {
        if (target.empty())
            return true;
        std::string path, error;
        int file = -1;
        if (mappath(target, path, error))
            file = ::open(tools::existingspelling(path).c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
        if (file < 0 || !keep(fd) || dup2(file, fd) != fd) {
            if (err)
                std::fprintf(err, "The system cannot find the path specified: %s\n", target.c_str());
            if (file >= 0)
                close(file);
            return false;
        }
        close(file);
        return true;
    }
    int saved[3] = {-1, -1, -1};
};

int runone(const command& cmd, batchhooks* hooks)
{
    streams io{cmd.nulout ? nullptr : stdout, cmd.nulerr ? nullptr : stderr};
    redirection redirected;
    if (!redirected.open(cmd, io.err))
        return 1;
    if (cmd.errtoout && cmd.nulout)
        io.err = nullptr;
    int status;
    if (hooks && hooks->builtin(cmd, io, status))
        return status;
    const builtin* own = findbuiltin(text::lowered(cmd.words[0].text));
    if (own && !own->batchonly) {
        invocation c{text::lowered(cmd.words[0].text), {}, {}, io};
        for (std::size_t i = 1; i < cmd.words.size(); ++i)
            c.args.push_back(cmd.words[i].text);
        status = own->run(nullptr, c);
    } else {
        status = runprogram(cmd, io, hooks);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

}  // namespace

int interpret(const char* line)
{
    (void)sigpipeignored;
    commandline parsed = parseline(line ? line : "");
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", line, parsed.error.c_str());
        return 1;
    }
    int status = 0;
    for (const command& cmd : parsed.chain) {
        status = runone(cmd, nullptr);
        if (status != 0)
            break;
    }
    return status;
}

int runexternal(const command& cmd, streams io, batchhooks* hooks)
{
    int status = runprogram(cmd, io, hooks);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

}  // namespace posix
