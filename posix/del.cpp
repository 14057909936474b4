#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "builtins.h"
#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// Whether a folder entry is a file or a link, without following a link.
bool fileorlink(DIR* dir, const dirent* entry)
{
    if (entry->d_type == DT_REG || entry->d_type == DT_LNK)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    return fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
}

// Deletes the files of one folder that match one pattern. Directories are
// left alone and links are removed, never followed. Names are taken
// relative to the open folder: no path walk and no stat per file.
int deletematching(const std::string& pattern, streams io)
{
    std::string folder, name;
    splitpath(pattern, folder, name);
    if (!folder.empty())
        folder = tools::existingspelling(folder);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    struct stat info;
    if (!dir && (stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        if (io.err)
            std::fprintf(io.err, "The system cannot find the path specified: %s\n",
                         absolute(folder).c_str());
        return 1;
    }
    if (!dir) {
        // A folder we may not list: nothing in it can be found.
        if (io.err)
            std::fprintf(io.err, "Could Not Find %s\n", absolute(pattern).c_str());
        return 0;
    }
    // Gathered first: a folder changed while it is read may skip entries.
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir)) {
        std::string_view entryname = entry->d_name;
        if (entryname != "." && entryname != ".." && tools::wildmatch(name, entryname) &&
            fileorlink(dir, entry))
            matches.emplace_back(entryname);
    }
    int status = 0;
    for (const std::string& match : matches)
        if (unlinkat(dirfd(dir), match.c_str(), 0) != 0) {
            if (io.err)
                std::fprintf(io.err, "del: cannot delete: %s: %s\n",
                             absolute(folder + match).c_str(), std::strerror(errno));
            status = 1;
        }
    closedir(dir);
    if (matches.empty() && io.err)
        std::fprintf(io.err, "Could Not Find %s\n", absolute(pattern).c_str());
    return status;
}

}  // namespace

int del(const std::vector<std::string>& args, streams io)
{
    int status = 0;
    bool any = false;
    for (const std::string& arg : args) {
        if (arg.size() == 2 && arg[0] == '/' && std::strchr("qQfF", arg[1]))
            continue;  // quiet and force change nothing here: we never ask
        if (isswitch(arg)) {
            if (io.err)
                std::fprintf(io.err, "del: unsupported switch: %s\n", arg.c_str());
            return 1;
        }
        std::string path, error;
        if (devicename(arg) != device::none) {
            // A device is no file: nothing to delete, as cmd finds.
            if (io.err)
                std::fprintf(io.err, "Could Not Find %s\n", arg.c_str());
            any = true;
            continue;
        }
        if (!mappath(arg, path, error)) {
            if (io.err)
                std::fprintf(io.err, "del: %s: %s\n", error.c_str(), arg.c_str());
            status = 1;
            continue;
        }
        any = true;
        if (deletematching(path, io) != 0)
            status = 1;
    }
    if (!any && status == 0) {
        if (io.err)
            std::fputs("The syntax of the command is incorrect.\n", io.err);
        return 1;
    }
    return status;
}

}  // namespace posix
