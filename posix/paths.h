// Windows paths on a POSIX file system: backslashes, drive letters, and
// the wildcards the Windows C runtime would expand for a program.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace posix {

// Turns a Windows path into a POSIX one: backslashes become slashes and
// "X:\rest" lands in the folder that stands for drive X. Returns false
// with a message when the drive is not mapped.
bool mappath(std::string_view windows, std::string& mapped, std::string& error);

// Whether a path starts with a drive letter and a colon ("C:\x", "c:x").
bool hasdrive(std::string_view path);

// The folder that stands for a drive: VORNAKIT_DRIVE_<X>, or for drive C
// the drive_c folder shipped beside the running program.
bool drivefolder(char drive, std::string& folder, std::string& error);

// The path of an existing file spelt in any letter case, as Windows would
// find it: each part that does not exist as written is looked up in its
// folder ignoring case, and taken when exactly one name fits. Returns the
// path unchanged when that fails.
std::string existingspelling(const std::string& path);

// Case-insensitive match of a name against a pattern with * and ?.
bool wildmatch(std::string_view pattern, std::string_view name);

bool haswildcard(std::string_view text);

// The entries of the folder in `path` whose names match its last part,
// sorted case-insensitively, as paths spelt like the pattern.
// Empty when the folder cannot be read or nothing matches.
std::vector<std::string> expandwildcard(const std::string& path);

// Splits "dir/name" into "dir/" (empty for the current folder) and "name".
void splitpath(const std::string& path, std::string& folder, std::string& name);

}  // namespace posix
