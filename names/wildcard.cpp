#include <algorithm>

#include "wildcard.h"
#include "wildcard_folder.h"
#include "winname.h"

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

}  // namespace

namespace {

bool plainmatch(std::string_view pattern, std::string_view name)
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

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view name)
{
    if (plainmatch(pattern, name))
        return true;
    // As Windows finds files, a final ".*" may also match nothing: "*.*" is
    // every name, "make.*" is make too.
    std::size_t stars = pattern.find_last_not_of('*');
    return stars != std::string_view::npos && stars + 1 < pattern.size() && pattern[stars] == '.' &&
           plainmatch(pattern.substr(0, stars), name);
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
    std::vector<std::string> names = folderentries(folder, lastcomponent(pattern), kinds);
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
