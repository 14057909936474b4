// File-name wildcards as the Windows C runtime expands them for a program:
// * and ? in the last path component, matched case-insensitively. Our tools
// and the POSIX command interpreter share these.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// ASCII only, inline: a sort of many names calls it a great many times.
inline char foldcase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for (ASCII) letter case, as Windows compares names and words.
inline bool sameignoringcase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldcase(a[i]) != foldcase(b[i]))
            return false;
    return true;
}

inline bool startsignoringcase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && sameignoringcase(text.substr(0, start.size()), start);
}

// Case-insensitive (ASCII) match of a whole name against * and ?.
bool wildmatch(std::string_view pattern, std::string_view name);

// The part after the last / or backslash; both separate folders everywhere.
std::string_view lastcomponent(std::string_view path);

// True when the last component holds * or ?.
bool ispattern(std::string_view path);

// Case-insensitive order of unsigned bytes, plain bytes breaking ties, so
// the order never depends on the folder's.
bool namebefore(std::string_view a, std::string_view b);

// The path of an existing file spelt in any letter case, as Windows would
// find it (winname.h, the rule drive C's toolchain uses too): backslashes
// separate folders, and each part that does not exist as written is looked
// up in its folder ignoring case, and taken when exactly one name fits.
// Returns the path unchanged when that fails.
std::string existingspelling(const std::string& path);

// What a pattern may name: a tool packs files; the C runtime also hands a
// program folders. Neither ever gets a named pipe, socket or device.
enum class entries { files, filesandfolders };

// The entries that a pattern names, as "folder/name" (links are followed
// for the kind), sorted by namebefore; empty when none matches or the folder
// cannot be read. The folder part is found in any letter case, and its
// backslashes become slashes, which both platforms read.
std::vector<std::string> expandpattern(std::string_view pattern, entries kinds = entries::files);

}  // namespace tools
