// cd, md and rd, and the drive change "d:", for batch files.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "builtins.h"
#include "drives.h"
#include "paths.h"
#include "pathwords.h"
#include "wildcard.h"

namespace posix {

namespace {

// Prints the message, with ": name" when a name is given, to io.err when there is one, and returns
// 1 so a caller can return it or keep it as its status.
int complain(streams io, const char* message, const std::string& name = {})
{
    if (io.err)
        std::fprintf(io.err, name.empty() ? "%s\n" : "%s: %s\n", message, name.c_str());
    return 1;
}

// stat follows links, so a link to a folder counts as one.
bool isfolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string here()
{
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// The drive a folder argument is on: its own letter, else the current one.
char driveof(const std::string& windows)
{
    return hasdrive(windows) ? static_cast<char>(std::toupper(static_cast<unsigned char>(windows[0])))
                             : currentdrive();
}

// Removes everything in an open folder, then the folder; links are removed,
// never followed. False with errno set on the first failure.
bool removetree(int parent, const char* name)
{
    // O_NOFOLLOW makes a link found where a folder was expected fail instead of being descended.
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    // Names are gathered before anything is removed, so the listing is not read while it changes.
    std::vector<std::string> entries;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.emplace_back(entry->d_name);
    // Removal goes on past a failed entry; an entry gone before fstatat is skipped.
    bool ok = true;
    for (const std::string& entry : entries) {
        struct stat info;
        if (fstatat(fd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode) ? !removetree(fd, entry.c_str()) : unlinkat(fd, entry.c_str(), 0) != 0)
            ok = false;
    }
    // errno is kept across closedir, which may change it.
    int why = errno;
    closedir(dir);
    if (!ok) {
        errno = why;
        return false;
    }
    return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

bool within(const std::string& path, const std::string& folder)
{
    // The '/' test stops "/a/bc" from counting as within "/a/b".
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

std::string real(const std::string& path)
{
    // Empty when the path cannot be resolved, which rd refuses.
    char buffer[4096];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

bool isdrivechange(const std::string& name)
{
    // Only a bare "d:" is a drive change; "d:x" is a path.
    return name.size() == 2 && hasdrive(name);
}

int changedrive(const std::string& name, streams io)
{
    std::string error;
    if (!selectdrive(name[0], error))
        return complain(io, error.c_str());
    return 0;
}

int cd(const std::vector<std::string>& args, streams io)
{
    // "cd my folder" is one folder with a blank in its name, as in cmd.
    std::string target;
    // /d counts only before the folder's text begins; after that it is part of the name.
    bool switchdrive = false;
    for (const std::string& arg : args) {
        if (target.empty() && arg.size() == 2 && arg[0] == '/' && (arg[1] == 'd' || arg[1] == 'D')) {
            switchdrive = true;
            continue;
        }
        target += (target.empty() ? "" : " ") + arg;
    }
    target = unquotedpath(target);
    while (!target.empty() && (target.back() == ' ' || target.back() == '\t'))
        target.pop_back();
    // No folder, or "d:" without /d, prints instead of moving: for "cd D:" while on C, the folder
    // D last had, else D's root, shown with its drive.
    if (target.empty() || (isdrivechange(target) && !switchdrive)) {
        std::string folder, error;
        if (!target.empty() && !drivecurrentfolder(target[0], folder, error))
            return complain(io, error.c_str());
        if (io.out)
            std::fprintf(io.out, "%s\n", shownpath(folder.empty() ? here() : folder).c_str());
        return 0;
    }
    std::string path, error;
    if (!mappath(target, path, error))
        return complain(io, error.c_str(), target);
    path = tools::existingspelling(path);
    if (!isfolder(path))
        return complain(io, "The system cannot find the path specified", target);
    // The letter written, else the current drive. Without /d a folder on another drive is only
    // recorded, resolved; otherwise the process moves and that drive becomes current.
    char drive = driveof(target);
    if (drive != currentdrive() && !switchdrive) {
        // That drive's current folder changes; we stay where we are.
        setdrivefolder(drive, real(path));
        return 0;
    }
    if (!enterfolder(drive, path))
        return complain(io, "The system cannot find the path specified", target + ": " + std::strerror(errno));
    return 0;
}

int md(const std::vector<std::string>& args, streams io)
{
    if (args.empty())
        return complain(io, "The syntax of the command is incorrect.");
    // Each argument is made on its own; status stays 1 once any fails, and the rest are still
    // tried.
    int status = 0;
    for (const std::string& word : args) {
        std::string arg = unquotedpath(word);
        std::string path, error;
        if (devicename(arg) != device::none) {
            status = complain(io, "A subdirectory or file already exists", arg);
            continue;
        }
        // No Windows name holds a wildcard or a redirection sign: the folders
        // before such a name are made, as cmd's md makes them, then it fails.
        if (std::size_t bad = arg.find_first_of("*?<>|", hasdrive(arg) ? 2 : 0); bad != std::string::npos) {
            // The search skipped the drive prefix; the folders before the bad part are made by a
            // recursive md with both streams null, so only this message shows.
            std::size_t slash = arg.find_last_of("/\\", bad);
            if (slash != std::string::npos && slash > 0)
                md({arg.substr(0, slash)}, {nullptr, nullptr});
            status = complain(io, "The filename, directory name, or volume label syntax is incorrect.", arg);
            continue;
        }
        if (!mappath(arg, path, error)) {
            status = complain(io, error.c_str(), arg);
            continue;
        }
        // Windows keeps room for an 8.3 name in a folder: 12 fewer than MAX_PATH.
        if (insession() && fulllength(path) >= maxpath - 12) {
            status = complain(io, "The filename or extension is too long.", arg);
            continue;
        }
        // A path tools::existingspelling spells differently, or one existing as written, counts as
        // existing.
        if (tools::existingspelling(path) != path || access(path.c_str(), F_OK) == 0) {
            status = complain(io, "A subdirectory or file already exists", arg);
            continue;
        }
        // Every missing folder on the way is made, as cmd's md does.
        std::string made;
        // Each prefix is made in turn. For "/home/u/a/b" the first part is empty and only "/" is
        // added; "/home" and "/home/u" exist, then "/home/u/a" and "/home/u/a/b" are made, mode
        // 0777 less the umask.
        for (std::size_t start = 0; start <= path.size();) {
            std::size_t slash = path.find('/', start);
            std::size_t stop = slash == std::string::npos ? path.size() : slash;
            made = tools::existingspelling(made + path.substr(start, stop - start));
            if (!made.empty() && !isfolder(made) && mkdir(made.c_str(), 0777) != 0) {
                status = complain(io, "cannot make the folder", arg + ": " + std::strerror(errno));
                break;
            }
            made += '/';
            start = stop + 1;
        }
    }
    return status;
}

int rd(const std::vector<std::string>& args, streams io)
{
    // q is accepted and ignored; only s removes the whole tree.
    bool tree = false;
    std::vector<std::string> folders;
    for (const std::string& arg : args) {
        // "/s/q" and "/q /s" alike.
        if (!arg.empty() && arg[0] == '/' && arg.find_first_not_of("/sSqQ") == std::string::npos) {
            tree = tree || arg.find_first_of("sS") != std::string::npos;
            continue;
        }
        // Any other switch is refused before anything is removed.
        if (isswitch(arg))
            return complain(io, "Invalid switch -", arg);
        folders.push_back(unquotedpath(arg));
    }
    if (folders.empty())
        return complain(io, "The syntax of the command is incorrect.");
    int status = 0;
    for (const std::string& folder : folders) {
        std::string path, error;
        if (!mappath(folder, path, error)) {
            status = complain(io, error.c_str(), folder);
            continue;
        }
        path = tools::existingspelling(path);
        struct stat info;
        // lstat does not follow a link, so a link to a folder is reported as an invalid directory
        // name rather than acted on.
        if (devicename(folder) != device::none || lstat(path.c_str(), &info) != 0) {
            status = complain(io, "The system cannot find the file specified.", folder);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            status = complain(io, "The directory name is invalid.", folder);
            continue;
        }
        // A drive's root, or a folder we are in, stays: cmd cannot remove them either.
        std::string resolved = real(path), cwd = here();
        // Refused too: a path that will not resolve, "/", and any folder holding the current one,
        // compared after resolving links.
        std::string root, rooterror;
        char drive = drivecontaining(resolved);
        if (resolved.empty() || resolved == "/" ||
            (drive && drivefolder(drive, root, rooterror) && real(root) == resolved) || within(cwd, resolved)) {
            status = complain(io, "The process cannot access the file because it is being used by another process.",
                              folder);
            continue;
        }
        std::string parent, name;
        splitpath(path, parent, name);
        while (!name.empty() && name.size() > 0 && path.size() > 1 && path.back() == '/') {
            path.pop_back();
            splitpath(path, parent, name);
        }
        // The folder is removed relative to an open handle on its parent; a bare name is taken
        // against the current folder.
        int parentfd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool ok = parentfd >= 0 && (tree ? removetree(parentfd, name.c_str())
                                         : unlinkat(parentfd, name.c_str(), AT_REMOVEDIR) == 0);
        // errno is saved before close can change it; POSIX allows either ENOTEMPTY or EEXIST for a
        // folder that is not empty.
        int why = errno;
        if (parentfd >= 0)
            close(parentfd);
        if (!ok)
            status = complain(io, why == ENOTEMPTY || why == EEXIST ? "The directory is not empty."
                                                                     : std::strerror(why),
                              folder);
    }
    return status;
}

}  // namespace posix
