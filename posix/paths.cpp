#include "paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace posix {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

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
        folder = value;
        return true;
    }
    std::string bin;
    if (letter == 'C' && executablefolder(bin)) {
        folder = bin + "/../share/vornakit/drive_c";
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

namespace {

bool sameignoringcase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The one name in `folder` equal to `name` ignoring case, or empty.
std::string onlyspelling(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string found;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (sameignoringcase(entry->d_name, name) && ++count == 1)
            found = entry->d_name;
    closedir(dir);
    return count == 1 ? found : std::string();
}

}  // namespace

std::string existingspelling(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) == 0)
        return path;
    std::string resolved;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::size_t stop = slash == std::string::npos ? path.size() : slash;
        std::string part = path.substr(start, stop - start);
        std::string candidate = resolved + part;
        if (!part.empty() && part != "." && part != ".." && lstat(candidate.c_str(), &info) != 0) {
            std::string spelt = onlyspelling(resolved, part);
            if (spelt.empty())
                return path;
            candidate = resolved + spelt;
        }
        resolved = candidate;
        if (slash == std::string::npos)
            break;
        resolved += '/';
        start = slash + 1;
    }
    return resolved;
}

bool haswildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

bool wildmatch(std::string_view pattern, std::string_view name)
{
    // Iterative match with one backtrack point for the last '*' seen.
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        // '*' first: a '*' in the name is matched by it, not taken literally.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

void splitpath(const std::string& path, std::string& folder, std::string& name)
{
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> expandwildcard(const std::string& path)
{
    std::string folder, pattern;
    splitpath(path, folder, pattern);
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != ".." && wildmatch(pattern, name))
            names.emplace_back(name);
    }
    closedir(dir);
    // Case-insensitive order, bytes breaking ties, so the order is stable.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // As unsigned bytes, like the tie-break: a UTF-8 name sorts after ASCII.
        auto folded = [](char x, char y) {
            return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
        };
        if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded))
            return true;
        if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded))
            return false;
        return a < b;
    });
    for (std::string& name : names)
        name = folder + name;
    return names;
}

}  // namespace posix
