// pushd and popd: where a batch file was, drive and folder, to come back to.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "builtins.h"
#include "drives.h"
#include "pathwords.h"
#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

// Function-local static list of (drive letter, folder) pairs that pushd and popd share. It is
// created on first use; pushd adds to the back and popd takes from the back, so the last place
// saved is the first restored.
std::vector<std::pair<char, std::string>>& stack()
{
    static std::vector<std::pair<char, std::string>> places;
    return places;
}

// Returns the current folder, or an empty string when getcwd fails, for example on a path longer
// than the 4096-byte buffer.
std::string here()
{
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

}  // namespace

int pushd(const std::vector<std::string>& args, streams io)
{
    std::string target;
    // Words are joined with one space, so an unquoted "pushd my dir" reaches the folder "my dir";
    // runs of spaces between words become one.
    for (const std::string& arg : args)
        target += (target.empty() ? "" : " ") + arg;
    target = unquotedpath(target);
    while (!target.empty() && (target.back() == ' ' || target.back() == '\t'))
        target.pop_back();
    if (target.empty()) {
        // pushd alone lists the stack, the last first.
        for (auto at = stack().rbegin(); io.out && at != stack().rend(); ++at)
            std::fprintf(io.out, "%s\n", shownpath(at->second).c_str());
        return 0;
    }
    std::string path, error;
    if (!mappath(target, path, error)) {
        if (io.err)
            std::fprintf(io.err, "%s: %s\n", error.c_str(), target.c_str());
        return 1;
    }
    path = tools::existingspelling(path);
    struct stat info;
    // The target's own drive letter, upper-cased, when it names one; otherwise the current drive.
    char drive = hasdrive(target) ? static_cast<char>(std::toupper(static_cast<unsigned char>(target[0])))
                                  : currentdrive();
    // Taken before enterfolder changes the current drive and folder, but pushed only once entering
    // succeeds, so a failed pushd leaves the stack as it was.
    std::pair<char, std::string> was{currentdrive(), here()};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !enterfolder(drive, path)) {
        if (io.err)
            std::fputs("The system cannot find the path specified.\n", io.err);
        return 1;
    }
    stack().push_back(std::move(was));
    return 0;
}

int popd(const std::vector<std::string>&, streams io)
{
    if (stack().empty())
        return 0;  // cmd says nothing either
    // The entry is removed before entering is tried, so a popd that fails still drops it.
    std::pair<char, std::string> back = std::move(stack().back());
    stack().pop_back();
    if (!enterfolder(back.first, back.second)) {
        if (io.err)
            std::fprintf(io.err, "The system cannot find the path specified: %s: %s\n", back.second.c_str(),
                         std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace posix
