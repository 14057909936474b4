/*
 * Holds the single name-to-handler table of built-in commands and the list of refused names. Each
 * entry's run takes a shell, which is null on the programs' own lines, plus the invocation. The
 * words and member templates adapt free functions over the arguments, and shell member functions,
 * to that one signature; the hand-written wrappers choose behaviour by whether a shell is present.
 * Lookups compare exactly, so a caller passes the lower-case name that commandname produces.
 */
#include "builtin_table.h"

#include <algorithm>
#include <iterator>

#include "builtins.h"
#include "shell.h"

namespace posix {

namespace {

using level = builtin::level;

// cmd's own commands over the words after the name.
template <int (*f)(const std::vector<std::string>&, streams)>
int words(shell*, const invocation& c)
{
    // The shell is ignored; only the mapped words and the streams reach f.
    return f(c.args, c.io);
}

// Calls the member on the running shell, so sh must not be null; every entry that uses this
// adapter is marked batchonly.
template <int (shell::*f)(const invocation&)>
int member(shell* sh, const invocation& c)
{
    return (sh->*f)(c);
}

int pausecommand(shell*, const invocation& c) { return pause(c.io); }
// The programs' own lines (no shell) keep the plain binary copy to a file.
int copycommand(shell* sh, const invocation& c) { return sh ? batchcopy(c.args, c.io) : copy(c.args, c.io); }
int clscommand(shell*, const invocation& c) { return cls(c.io); }

// start finds a program along the batch's own PATH.
int startcommand(shell* sh, const invocation& c)
{
    // With no shell, or no PATH variable, start gets an empty string as its search path.
    std::optional<std::string> path = sh ? sh->variable("PATH") : std::nullopt;
    return start(c.args, path ? *path : std::string(), c.io);
}

// findbuiltin does not depend on the order. sets decides how errorlevel follows each status: del
// and erase change it only on failure, while cd and md change it every time.
const builtin table[] = {
    {"call", true, level::never, member<&shell::call>},
    {"cd", true, level::always, words<cd>},
    {"chdir", true, level::always, words<cd>},
    {"cls", false, level::never, clscommand},
    {"cmd", true, level::always, member<&shell::cmd>},
    {"color", true, level::always, words<color>},
    {"copy", false, level::always, copycommand},
    {"del", false, level::onfailure, words<del>},
    {"dir", true, level::always, words<dir>},
    {"echo", true, level::never, member<&shell::echo>},
    {"endlocal", true, level::never, member<&shell::endlocal>},
    {"erase", false, level::onfailure, words<del>},
    {"exit", true, level::never, member<&shell::exit>},
    {"goto", true, level::never, member<&shell::gotolabel>},
    {"md", true, level::always, words<md>},
    {"mkdir", true, level::always, words<md>},
    {"move", true, level::always, words<move>},
    {"path", true, level::onfailure, member<&shell::path>},
    {"pause", false, level::never, pausecommand},
    {"popd", true, level::always, words<popd>},
    {"pushd", true, level::always, words<pushd>},
    // rd leaves errorlevel as it was, failing or not, as cmd's does: only
    // && and || see how it went.
    {"rd", true, level::never, words<rd>},
    {"rem", true, level::never, member<&shell::rem>},
    {"ren", true, level::always, words<ren>},
    {"rename", true, level::always, words<ren>},
    {"rmdir", true, level::never, words<rd>},
    {"set", true, level::always, member<&shell::set>},
    {"setlocal", true, level::always, member<&shell::setlocal>},
    {"shift", true, level::never, member<&shell::shift>},
    {"start", true, level::always, startcommand},
    {"title", true, level::never, words<title>},
    {"type", true, level::always, words<type>},
    {"ver", true, level::never, words<ver>},
};

// Matched exactly, so only lower-case names are found.
const char* const unsupported[] = {"choice", "vol", "prompt", "assoc", "ftype", "mklink",
                                   "break", "verify", "date", "time", "dpath", "keys", "attrib"};

}  // namespace

const builtin* findbuiltin(std::string_view name)
{
    // A linear scan with a case-sensitive comparison: "CD" finds nothing.
    for (const builtin& b : table)
        if (name == b.name)
            return &b;
    return nullptr;
}

bool isunsupported(std::string_view name)
{
    return std::find(std::begin(unsupported), std::end(unsupported), name) != std::end(unsupported);
}

}  // namespace posix
