#include "paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits.h>
#include <unistd.h>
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

bool mappath(std::string_view windows, std::string& mapped, std::string& error)
{
    std::string path(windows);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (hasdrive(path)) {
        std::string folder;
        if (!drivefolder(path[0], folder, error))
            return false;
        std::string rest = path.substr(2);
        if (!rest.empty() && rest[0] != '/')
            rest.insert(rest.begin(), '/');
        path = folder + rest;
    }
    mapped = std::move(path);
    return true;
}

void splitpath(const std::string& path, std::string& folder, std::string& name)
{
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace posix
