// cmd /c LINE inside a batch file: a second interpreter, our own program
// started again, with the batch's variables and PATH; and the rule by
// which cmd /c keeps or drops the quotes around LINE.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "shell.h"
#include "status.h"
#include "text.h"

extern char** environ;

namespace posix {

namespace {

// The batch PATH an interpreter starts with, in Windows form, handed down
// by cmd /c or drive C's make (ours is kept apart from the POSIX PATH its
// programs run with).
constexpr const char* inheritedpath = "VORNAKIT_CMD_PATH";
// How many interpreters run this one through cmd /c: a batch that starts
// itself so ends with a message, never with the machine's processes.
constexpr const char* inheriteddepth = "VORNAKIT_CMD_DEPTH";
constexpr int deepestcmd = 32;
int cmddepth = 0;

bool special(char c) { return std::strchr("&<>()@^|", c) != nullptr; }

}  // namespace

cmdoptions readcmdoptions(const std::vector<std::string>& words, std::size_t& used)
{
    cmdoptions o;
    used = 0;
    while (used < words.size() && words[used].size() >= 2 && words[used][0] == '/') {
        std::string w = text::lowered(words[used]);
        if (w.rfind("/c", 0) == 0 || w.rfind("/k", 0) == 0) {
            // "/ctmp.cmd": the line may start right after the switch.
            o.line = true;
            o.glued = words[used].substr(2);
            ++used;
            break;
        }
        if (w == "/q")
            o.quiet = true;
        else if (w == "/s")
            o.stripquotes = true;
        else if (w == "/v:on")
            o.delayed = true;
        else if (w == "/v:off")
            o.delayed = false;
        else if (w != "/d" && w != "/a" && w != "/u" && w != "/x" && w != "/y" && w.rfind("/e:", 0) != 0 &&
                 w.rfind("/f:", 0) != 0 && w.rfind("/t:", 0) != 0) {
            // Not a switch of ours: a POSIX path given to vornakit-cmd, say.
            o.unknown = words[used];
            break;
        }
        ++used;
    }
    return o;
}

std::string shell::cmdline(std::string_view text, bool stripquotes) const
{
    std::string line(text::leftblanks(text));
    if (line.empty() || line[0] != '"')
        return line;
    std::size_t close = line.find('"', 1);
    if (!stripquotes && close != std::string::npos && line.find('"', close + 1) == std::string::npos) {
        std::string inside = line.substr(1, close - 1);
        bool plain = true, blanks = false;
        for (char c : inside) {
            plain = plain && !special(c);
            blanks = blanks || text::blank(c);
        }
        // "C:\Program Files\x.exe" alone keeps its quotes.
        if (plain && blanks && findcommand(inside, vars.path()).what != found::kind::none)
            return line;
    }
    std::size_t last = line.rfind('"');
    if (last > 0)
        line.erase(last, 1);
    return line.substr(1);
}

void shell::inherit()
{
    if (const char* depth = std::getenv(inheriteddepth)) {
        cmddepth = std::atoi(depth);
        unsetenv(inheriteddepth);
    }
    if (const char* path = std::getenv(inheritedpath)) {
        vars.set("PATH", path);
        unsetenv(inheritedpath);
    }
}

int shell::cmd(const invocation& c)
{
    // The switches are words; the line after /c is the text as written.
    std::vector<std::string> words;
    std::string_view rest = c.rest;
    std::size_t at = 0;
    for (;;) {
        while (at < rest.size() && text::blank(rest[at]))
            ++at;
        if (at >= rest.size() || rest[at] != '/')
            break;
        std::size_t end = at;
        while (end < rest.size() && !text::blank(rest[end]))
            ++end;
        words.emplace_back(rest.substr(at, end - at));
        at = end;
        std::string last = text::lowered(words.back());
        if (last.rfind("/c", 0) == 0 || last.rfind("/k", 0) == 0)
            break;
    }
    std::size_t used;
    cmdoptions o = readcmdoptions(words, used);
    if (!o.unknown.empty()) {
        refused(c.rest, "cmd " + o.unknown + " is not supported here");
        return notfoundstatus;
    }
    if (!o.line) {
        refused(c.rest, "cmd without /c (an interactive prompt) is not supported here");
        return notfoundstatus;
    }
    if (cmddepth >= deepestcmd) {
        std::fprintf(c.io.err, "vornakit-cmd: cmd /c runs interpreters nested too deeply (%d)\n", deepestcmd);
        state = flow::endbatch;
        return 1;
    }
    std::vector<std::string> argv{"vornakit-cmd"};
    if (o.quiet)
        argv.push_back("/q");
    if (o.delayed)
        argv.push_back("/v:on");
    if (o.stripquotes)
        argv.push_back("/s");
    argv.push_back("/c");
    argv.push_back(o.glued + std::string(rest.substr(std::min(at, rest.size()))));
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    setenv(inheritedpath, vars.path().c_str(), 1);
    setenv(inheriteddepth, std::to_string(cmddepth + 1).c_str(), 1);
    std::fflush(nullptr);
    pid_t child;
    int error = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args.data(), environ);
    unsetenv(inheritedpath);
    unsetenv(inheriteddepth);
    if (error != 0) {
        std::fprintf(c.io.err, "vornakit-cmd: cannot start a second interpreter: %s\n", std::strerror(error));
        return 1;
    }
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return 1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return errorlevelof(WEXITSTATUS(status));
}

}  // namespace posix
