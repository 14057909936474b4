// File-name wildcards as the Windows C runtime expands them for a program:
// * and ? in the last path component, matched case-insensitively.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Case-insensitive (ASCII) match of a whole name against * and ?.
bool wildmatch(std::string_view pattern, std::string_view name);

// The part after the last / or backslash; both separate folders everywhere.
std::string_view lastcomponent(std::string_view path);

// True when the last component holds * or ?.
bool ispattern(std::string_view path);

// The regular files that a pattern names, as "folder/name", sorted by name
// in byte order; empty when none matches or the folder cannot be read.
// Backslashes in the folder part become slashes, which both platforms read.
std::vector<std::string> expandpattern(std::string_view pattern);

}  // namespace tools
