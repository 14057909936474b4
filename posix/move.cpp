// move and ren, for batch files: a rename in the file system, never a copy.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "builtins.h"
#include "pathwords.h"
#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

int complain(streams io, const std::string& message)
{
    // Writes the message when there is an error stream, and returns 1 so a caller can return the
    // result as its failing status.
    if (io.err)
        std::fprintf(io.err, "%s\n", message.c_str());
    return 1;
}

bool isfolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> operands(const std::vector<std::string>& args, streams io, bool& ok)
{
    std::vector<std::string> names;
    ok = true;
    for (const std::string& arg : args) {
        if (arg.size() == 2 && arg[0] == '/' && std::strchr("yY", arg[1]))
            continue;  // a batch file never asks before overwriting
        // Every other switch is reported, one message each, and the caller then fails before
        // touching any file.
        if (isswitch(arg)) {
            complain(io, "unsupported switch: " + arg);
            ok = false;
        }
        names.push_back(arg);
    }
    return names;
}

}  // namespace

int move(const std::vector<std::string>& args, streams io)
{
    bool ok;
    std::vector<std::string> names = operands(args, io, ok);
    if (!ok)
        return 1;
    // There must be exactly a source and a destination; a /Y switch is not counted.
    if (names.size() != 2)
        return complain(io, "The syntax of the command is incorrect.");
    std::string from, to, error;
    if (!mappath(names[0], from, error) || !mappath(names[1], to, error))
        return complain(io, "move: " + error);
    std::vector<std::string> sources;
    // A wildcard source may match several files and folders. A plain name counts only when
    // something exists under that spelling.
    if (tools::ispattern(from))
        sources = tools::expandpattern(from, tools::entries::filesandfolders);
    else if (std::string spelt = tools::existingspelling(from); access(spelt.c_str(), F_OK) == 0)
        sources.push_back(spelt);
    if (sources.empty())
        return complain(io, "The system cannot find the file specified: " + names[0]);
    to = tools::existingspelling(to);
    // If the destination is an existing folder, each source keeps its own name inside it.
    // Otherwise the single source takes the destination's name.
    bool intofolder = isfolder(to);
    // Several sources need a folder to go into.
    if (sources.size() > 1 && !intofolder)
        return complain(io, "Cannot move multiple files to a single file: " + names[1]);
    int moved = 0;
    for (const std::string& source : sources) {
        std::string target = intofolder ? to + "/" + std::string(tools::lastcomponent(source)) : to;
        // rename() does not cross file systems. A failed source is reported and the remaining
        // sources are still tried.
        if (rename(source.c_str(), target.c_str()) != 0) {
            complain(io, "move: cannot move " + source + " to " + target + ": " + std::strerror(errno));
            continue;
        }
        ++moved;
    }
    if (io.out)
        std::fprintf(io.out, "%9d file(s) moved.\n", moved);
    // Returns success only when every source moved. Example: with 3 of 4 moved, it prints 3 and
    // returns 1.
    return moved == static_cast<int>(sources.size()) ? 0 : 1;
}

// The new name ren gives a file for a pattern such as *.bak: each ? takes
// the old name's letter there, a * the old name up to where the pattern's
// next letter last appears, a dot skips to after the old name's next dot.
std::string renamed(std::string_view oldname, std::string_view pattern)
{
    std::string name;
    std::size_t at = 0;
    // Trace "game.gba" with "*.bak": the '*' stops at the last '.', at 4, giving "game". The '.'
    // then jumps past the old dot, and b, a, k are copied, giving "game.bak". Trace "ab.c" with
    // "?x.*": '?' takes 'a', 'x' replaces 'b', '.' skips the dot, and '*' takes the rest, giving
    // "ax.c".
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '*') {
            std::size_t stop = oldname.size();
            if (i + 1 < pattern.size()) {
                std::size_t last = oldname.rfind(pattern[i + 1]);
                if (last != std::string_view::npos && last >= at)
                    stop = last;
            }
            name.append(oldname.substr(at, stop - at));
            at = stop;
        } else if (c == '?') {
            if (at < oldname.size() && oldname[at] != '.')
                name += oldname[at++];
        } else if (c == '.') {
            std::size_t dot = oldname.find('.', at);
            at = dot == std::string_view::npos ? oldname.size() : dot + 1;
            name += '.';
        } else {
            name += c;
            if (at < oldname.size() && oldname[at] != '.')
                ++at;
        }
    }
    // Trailing dots are dropped. Example: "*." applied to "game.gba" builds "game." and returns
    // "game".
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

int ren(const std::vector<std::string>& args, streams io)
{
    bool ok;
    std::vector<std::string> names = operands(args, io, ok);
    if (!ok)
        return 1;
    for (std::string& name : names)
        name = unquotedpath(name);
    // Anything other than two names is a syntax error. So is a new name holding a folder or a
    // drive, because the new name always stays in the source's folder.
    if (names.size() != 2 || names[1].find_first_of("/\\") != std::string::npos || hasdrive(names[1]))
        return complain(io, "The syntax of the command is incorrect.");
    // A device name on either side is refused as a syntax error.
    if (devicename(names[0]) != device::none || devicename(names[1]) != device::none)
        return complain(io, "The syntax of the command is incorrect.");
    std::string from, error;
    if (!mappath(names[0], from, error))
        return complain(io, "ren: " + error);
    std::vector<std::string> sources;
    bool pattern = tools::ispattern(from);
    if (pattern)
        sources = tools::expandpattern(from, tools::entries::filesandfolders);
    else
        sources.push_back(tools::existingspelling(from));
    int status = 0;
    for (const std::string& source : sources) {
        std::string folder, base;
        splitpath(source, folder, base);
        // A pattern in the new name is applied to each source separately, so "ren *.txt *.bak"
        // keeps every base name.
        std::string newname = tools::ispattern(names[1]) ? renamed(base, names[1]) : names[1];
        std::string to = folder + newname;
        struct stat info;
        // A new name that differs only in case is a rename of the same file.
        bool samefile = tools::existingspelling(to) == source;
        // An empty new name, a missing source, or a different file already under the new name
        // fails only this source. lstat makes a symbolic link count as itself.
        if (newname.empty() || lstat(source.c_str(), &info) != 0 ||
            (!samefile && lstat(tools::existingspelling(to).c_str(), &info) == 0)) {
            status = complain(io, "A duplicate file name exists, or the file cannot be found.");
            continue;
        }
        if (rename(source.c_str(), to.c_str()) != 0)
            status = complain(io, "ren: cannot rename " + base + ": " + std::strerror(errno));
    }
    // A pattern that matched nothing ends up here.
    if (sources.empty())
        status = complain(io, "The system cannot find the file specified.");
    // The status is 1 when any source failed, even if others were renamed.
    return status;
}

}  // namespace posix
