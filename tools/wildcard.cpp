#include <algorithm>
#include <filesystem>
#include <system_error>

#include "wildcard.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

// Folds ASCII only. Other bytes must match exactly.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t lastseparator(std::string_view path)
{
    return path.find_last_of("/\\");
}

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view name)
{
    // Iterative match with one backtrack point: linear in practice and
    // never recursive, whatever the pattern.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        // A * first matches nothing. The name position is saved so that a later mismatch can widen
        // it.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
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

std::vector<std::string> expandpattern(std::string_view pattern)
{
    std::size_t separator = lastseparator(pattern);
    std::string folder;
    if (separator != std::string_view::npos) {
        folder = std::string(pattern.substr(0, separator + 1));
        std::replace(folder.begin(), folder.end(), '\\', '/');
    }
    std::string_view namepattern = lastcomponent(pattern);
    std::vector<std::string> names;
    std::error_code code;
    // When the folder cannot be opened, `code` is set and the loop does not run, so the result is
    // empty. An error part way through the folder keeps the matches found up to that point.
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), code);
    for (; !code && entries != fs::directory_iterator(); entries.increment(code)) {
        std::error_code ignored;
        // This looks through symbolic links, and an entry whose kind cannot be read is skipped.
        if (!entries->is_regular_file(ignored))
            continue;
        std::string name = entries->path().filename().string();
        if (wildmatch(namepattern, name))
            names.push_back(name);
    }
    // The sort runs on bare names before the prefix is added. All matches share the prefix, so the
    // order is the same either way.
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = folder + name;
    return names;
}

}  // namespace tools
