#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

#include "wildcard.h"
#include "winname.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

std::size_t lastseparator(std::string_view path)
{
    // By hand: find_last_of looks each byte up in the set with memchr.
    for (std::size_t at = path.size(); at > 0; --at)
        if (path[at - 1] == '/' || path[at - 1] == '\\')
            return at - 1;
    return std::string_view::npos;
}

// The names in `folder` ("" for the current one, else ending in a slash)
// that `namepattern` matches and `kinds` allows, in the folder's order. The
// entry's own type costs no stat; only a link is followed.
std::vector<std::string> matching(const std::string& folder, std::string_view namepattern,
                                  entries kinds)
{
    std::vector<std::string> names;
#ifdef _WIN32
    std::error_code code;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::path(folder), code);
    for (; !code && entry != fs::directory_iterator(); entry.increment(code)) {
        std::string name = entry->path().filename().string();
        std::error_code kind;
        if (wildmatch(namepattern, name) &&
            (entry->is_regular_file(kind) ||
             (kinds == entries::filesandfolders && entry->is_directory(kind))))
            names.push_back(std::move(name));
    }
#else
    // readdir itself: std::filesystem would build and split a path for
    // every entry, matched or not.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !wildmatch(namepattern, name))
            continue;
        bool file = entry->d_type == DT_REG, isfolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::stat((folder + entry->d_name).c_str(), &st) == 0) {
                file = S_ISREG(st.st_mode);
                isfolder = S_ISDIR(st.st_mode);
            }
        }
        if (file || (kinds == entries::filesandfolders && isfolder))
            names.emplace_back(name);
    }
    ::closedir(dir);
#endif
    return names;
}

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view name)
{
    // Iterative match with one backtrack point: linear in practice and
    // never recursive, whatever the pattern. A '*' in the name is matched by
    // the pattern's '*', never taken literally.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || foldcase(pattern[p]) == foldcase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string_view lastcomponent(std::string_view path)
{
    std::size_t separator = lastseparator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool ispattern(std::string_view path)
{
    return lastcomponent(path).find_first_of("*?") != std::string_view::npos;
}

bool namebefore(std::string_view a, std::string_view b)
{
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        auto x = static_cast<unsigned char>(foldcase(a[i]));
        auto y = static_cast<unsigned char>(foldcase(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::string existingspelling(const std::string& path)
{
    std::string found(path.size(), '\0'), other(path.size(), '\0');
    if (winname_find(path.c_str(), found.data(), other.data(), 0) == WINNAME_ONE)
        return found;
    return path;
}

std::vector<std::string> expandpattern(std::string_view pattern, entries kinds)
{
    std::size_t separator = lastseparator(pattern);
    std::string folder;
    if (separator != std::string_view::npos) {
        folder = std::string(pattern.substr(0, separator + 1));
        std::replace(folder.begin(), folder.end(), '\\', '/');
        // "LZ/" finds the folder lz, as a program path would.
        folder = existingspelling(folder);
    }
    std::vector<std::string> names = matching(folder, lastcomponent(pattern), kinds);
    // Pointers sorted, not the strings: tens of thousands of names are
    // moved about far less.
    std::vector<const std::string*> order(names.size());
    for (std::size_t index = 0; index < names.size(); ++index)
        order[index] = &names[index];
    std::sort(order.begin(), order.end(),
              [](const std::string* a, const std::string* b) { return namebefore(*a, *b); });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string* name : order)
        paths.push_back(folder + *name);
    return paths;
}

}  // namespace tools
