// Windows paths on a POSIX file system: backslashes, drive letters, and
// the wildcards (tools/wildcard.h) the Windows C runtime would expand.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace posix {

// Turns a Windows path into a POSIX one: backslashes become slashes and
// "X:\rest" lands in the folder that stands for drive X. Returns false
// with a message when the drive is not mapped, or mapped to a relative path.
bool mappath(std::string_view windows, std::string& mapped, std::string& error);

// Whether a path starts with a drive letter and a colon ("C:\x", "c:x").
bool hasdrive(std::string_view path);

// The folder that stands for a drive: VORNAKIT_DRIVE_<X> (an absolute
// path), or for drive C the drive_c folder shipped beside the running program.
bool drivefolder(char drive, std::string& folder, std::string& error);

// Splits "dir/name" into "dir/" (empty for the current folder) and "name".
void splitpath(const std::string& path, std::string& folder, std::string& name);

}  // namespace posix
