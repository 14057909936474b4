#include "paths.h"

#include "drives.h"
#include "wildcard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace posix {

namespace {

bool executablefolder(std::string& folder)
{
    char path[PATH_MAX];
#if defined(__APPLE__)
    uint32_t size = sizeof path;
    if (_NSGetExecutablePath(path, &size) != 0)
        return false;
    char resolved[PATH_MAX];
    if (!realpath(path, resolved))
        return false;
    std::string exe = resolved;
#else
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return false;
    std::string exe(path, static_cast<std::size_t>(length));
#endif
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return false;
    folder = exe.substr(0, slash);
    return true;
}

}  // namespace

bool programfolder(std::string& folder) { return executablefolder(folder); }

bool drivefolder(char drive, std::string& folder, std::string& error)
{
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    std::string variable = std::string("VORNAKIT_DRIVE_") + letter;
    if (const char* value = std::getenv(variable.c_str()); value && *value) {
        // A relative folder would move with the project folder and run its
        // programs from there.
        if (value[0] != '/') {
            error = variable + " must be an absolute path, not " + value;
            return false;
        }
        folder = value;
        return true;
    }
    std::string bin;
    if (letter == 'C' && executablefolder(bin)) {
        folder = bin + "/../lib/vornakit/drive_c";
        return true;
    }
    error = std::string("drive ") + letter + ": is not mapped (set " + variable + ")";
    return false;
}

bool hasdrive(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

device devicename(std::string_view windows)
{
    std::size_t slash = windows.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? windows : windows.substr(slash + 1);
    if (hasdrive(name) && slash == std::string_view::npos)
        name.remove_prefix(2);
    // What counts is the name before the first dot, without trailing blanks or a colon.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.remove_suffix(1);
    if (name.size() == 3) {
        if (tools::sameignoringcase(name, "nul"))
            return device::nul;
        if (tools::sameignoringcase(name, "con"))
            return device::con;
        if (tools::sameignoringcase(name, "prn") || tools::sameignoringcase(name, "aux"))
            return device::other;
    }
    if (name.size() == 4 && name[3] >= '1' && name[3] <= '9' &&
        (tools::sameignoringcase(name.substr(0, 3), "com") || tools::sameignoringcase(name.substr(0, 3), "lpt")))
        return device::other;
    return device::none;
}

std::string devicepath(device which)
{
    if (which != device::con)
        return "/dev/null";
    // The console is the terminal when we have one, whatever our output is.
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        close(terminal);
        return "/dev/tty";
    }
    // Without one, our standard output, when opening it again writes after
    // what is there: a pipe, or a file we append to. Opened again, a file
    // written from its start would be overwritten: then nowhere.
    struct stat info;
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (fstat(STDOUT_FILENO, &info) == 0 && flags >= 0 &&
        (!S_ISREG(info.st_mode) || (flags & O_APPEND)))
        return "/dev/stdout";
    return "/dev/null";
}

std::string collapsed(std::string_view path)
{
    bool rooted = !path.empty() && path[0] == '/';
    std::vector<std::string_view> parts;
    std::size_t start = rooted ? 1 : 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::size_t stop = slash == std::string_view::npos ? path.size() : slash;
        std::string_view part = path.substr(start, stop - start);
        start = stop + 1;
        bool last = slash == std::string_view::npos;
        if (part == "." && !(parts.empty() && !rooted)) {
            if (last)
                parts.emplace_back();  // "a/." is the folder a/
            continue;
        }
        if (part == "..") {
            while (!parts.empty() && parts.back().empty())
                parts.pop_back();
            if (!parts.empty() && parts.back() != ".." && parts.back() != ".") {
                parts.pop_back();
                if (last)
                    parts.emplace_back();
                continue;
            }
            if (!parts.empty() && parts.back() == ".")
                parts.pop_back();
            if (rooted) {
                if (last)
                    parts.emplace_back();
                continue;  // the root's parent is the root
            }
        }
        parts.push_back(part);
    }
    std::string result = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        result.append(i ? "/" : "").append(parts[i]);
    if (result.empty() && !path.empty())
        result = ".";
    return result;
}

namespace {

// "..\x" at a drive's root is that root's "x": a relative path never
// climbs out of the drive we are on. Outside every drive, a batch
// session's start folder is its root the same way; outside a session (the
// programs' own lines) it is the user's own path, left as it is.
std::string clampedrelative(std::string relative)
{
    if (relative != ".." && !relative.starts_with("../"))
        return relative;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return relative;
    char drive = drivecontaining(cwd);
    std::string top;
    if (drive) {
        std::string root, error;
        char real[PATH_MAX];
        if (!drivefolder(drive, root, error) || !realpath(root.c_str(), real))
            return relative;
        top = real;
    } else if (insession()) {
        // A folder in no tree of the session is its own root: never above it.
        top = sessiontree(cwd);
        if (top.empty())
            top = cwd;
    } else {
        return relative;
    }
    std::string here = cwd;
    std::string below = top == "/" ? here : here.substr(top.size());
    return (top == "/" ? "" : top) + collapsed(below + "/" + relative);
}

// "C:..\\x" from drive C's folder "sub" is "C:\\x": the ".." of a path
// relative to a drive's folder stops at that drive's root, as "\\.." does.
std::string belowroot(char drive, const std::string& folder, const std::string& rest)
{
    std::string root, error;
    char real[PATH_MAX];
    if (!drivefolder(drive, root, error) || !realpath(root.c_str(), real))
        return collapsed("/" + rest).insert(0, root);
    std::string top = real;
    std::string below;
    if (folder.size() > top.size() && folder.compare(0, top.size(), top) == 0 && folder[top.size()] == '/')
        below = folder.substr(top.size());
    else if (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
             folder[root.size()] == '/')
        below = folder.substr(root.size());
    return (top == "/" ? "" : top) + collapsed(below + "/" + rest);
}

}  // namespace

namespace {

bool mapanylength(std::string_view windows, std::string& mapped, std::string& error)
{
    if (windows.empty()) {
        mapped.clear();
        return true;
    }
    if (device which = devicename(windows); which != device::none) {
        mapped = devicepath(which);
        return true;
    }
    if (windows.size() >= 2 && windows[0] == '\\' && (windows[1] == '\\' || windows[1] == '/')) {
        error = "a network path reaches no drive here";
        return false;
    }
    std::string path(windows);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (hasdrive(path)) {
        std::string rest = path.substr(2);
        std::string folder;
        if (!rest.empty() && rest[0] == '/') {
            if (!drivefolder(path[0], folder, error))
                return false;
            mapped = folder + collapsed(rest);
            if (rest == "/" && mapped.size() > 1 && mapped.back() != '/')
                mapped += '/';
            return true;
        }
        if (!drivecurrentfolder(path[0], folder, error))
            return false;
        if (folder.empty())
            mapped = rest.empty() ? "." : clampedrelative(collapsed(rest));
        else
            mapped = rest.empty() ? folder : belowroot(path[0], folder, rest);
        return true;
    }
    if (windows[0] == '\\') {
        // Rooted without a drive: the current drive's root, as in cmd.
        std::string folder;
        if (!currentroot(folder, error))
            return false;
        mapped = folder + collapsed(path);
        return true;
    }
    if (path[0] != '/') {
        mapped = clampedrelative(collapsed(path));
        return true;
    }
    // A POSIX path, as %CD% and %~dp0 give it off the drives. In a batch
    // session it reaches only the drives and the session's tree; any other
    // is read as Windows reads a slash: "/x" is "\x", on the current drive.
    mapped = collapsed(path);
    if (!insession() || withinreach(mapped))
        return true;
    std::string folder;
    if (!currentroot(folder, error))
        return false;
    mapped = folder + mapped;
    return true;
}

}  // namespace

std::size_t fulllength(const std::string& mapped)
{
    std::string path = mapped;
    if (path.empty() || path[0] != '/') {
        char here[PATH_MAX];
        path = std::string(getcwd(here, sizeof here) ? here : "") + "/" + path;
    }
    path = collapsed(path);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return shownpath(path).size();
}

bool mappath(std::string_view windows, std::string& mapped, std::string& error)
{
    if (!mapanylength(windows, mapped, error))
        return false;
    if (insession() && devicename(windows) == device::none && fulllength(mapped) >= maxpath) {
        error = "The filename or extension is too long.";
        return false;
    }
    return true;
}

bool mapargument(std::string_view word, std::string& mapped, std::string& error)
{
    bool oneword = word.size() >= 2 && word[0] == '/' && word.find_first_of("/\\", 1) == std::string_view::npos &&
                   word != "/." && word != "/..";
    struct stat info;
    if (oneword && (!insession() || lstat(std::string(word).c_str(), &info) != 0)) {
        mapped = word;
        return true;
    }
    // A program may read a project's "..\..\src\*.c" above the folder the
    // batch started in; the built-ins never climb there.
    if (!hasdrive(word) && word.size() >= 2 && word[0] == '.' && word[1] == '.' &&
        devicename(word) == device::none) {
        std::string path(word);
        std::replace(path.begin(), path.end(), '\\', '/');
        mapped = collapsed(path);
        return true;
    }
    return mapanylength(word, mapped, error);
}

bool pathexists(std::string_view windows)
{
    std::string path, error;
    if (devicename(windows) != device::none) {
        std::size_t slash = windows.find_last_of("/\\");
        if (slash == std::string_view::npos)
            return true;
        if (!mappath(windows.substr(0, slash + 1), path, error))
            return false;
        struct stat info;
        return stat(tools::existingspelling(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (!mappath(windows, path, error))
        return false;
    if (tools::ispattern(path))
        return !tools::expandpattern(path, tools::entries::filesandfolders).empty();
    struct stat info;
    return stat(tools::existingspelling(path).c_str(), &info) == 0;
}

void splitpath(const std::string& path, std::string& folder, std::string& name)
{
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace posix
