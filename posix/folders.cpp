// cd and md, for batch files.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "builtins.h"
#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

int complain(streams io, const char* message, const std::string& name = {})
{
    if (io.err)
        std::fprintf(io.err, name.empty() ? "%s\n" : "%s: %s\n", message, name.c_str());
    return 1;
}

bool isfolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int cd(const std::vector<std::string>& args, streams io)
{
    // "cd my folder" is one folder with a blank in its name, as in cmd.
    std::string target;
    for (const std::string& arg : args) {
        if (arg.size() == 2 && arg[0] == '/' && (arg[1] == 'd' || arg[1] == 'D'))
            continue;
        target += (target.empty() ? "" : " ") + arg;
    }
    if (target.empty()) {
        char cwd[4096];
        if (io.out && getcwd(cwd, sizeof cwd))
            std::fprintf(io.out, "%s\n", cwd);
        return 0;
    }
    std::string path, error;
    if (!mappath(target, path, error))
        return complain(io, error.c_str(), target);
    path = tools::existingspelling(path);
    if (!isfolder(path) || chdir(path.c_str()) != 0)
        return complain(io, "The system cannot find the path specified", target);
    return 0;
}

int md(const std::vector<std::string>& args, streams io)
{
    if (args.empty())
        return complain(io, "The syntax of the command is incorrect.");
    int status = 0;
    for (const std::string& arg : args) {
        std::string path, error;
        if (!mappath(arg, path, error)) {
            status = complain(io, error.c_str(), arg);
            continue;
        }
        if (tools::existingspelling(path) != path || access(path.c_str(), F_OK) == 0) {
            status = complain(io, "A subdirectory or file already exists", arg);
            continue;
        }
        // Every missing folder on the way is made, as cmd's md does.
        std::string made;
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

}  // namespace posix
