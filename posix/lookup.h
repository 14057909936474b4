// Where a command of a batch file is, found as cmd finds it: a name with a
// path where it says; a bare name in the current folder, then along the
// batch's PATH, trying .com, .exe, .bat and .cmd after it, in any letter case.
#pragma once
#include <string>
#include <vector>

namespace posix {

struct found {
    enum class kind { none, program, batch, windows };
    kind what = kind::none;
    std::string path;  // POSIX path of what was found
    std::string error; // a drive that is not mapped, say
};

// The folders a Windows PATH names, mapped: an entry naming a devkitadv\bin
// folder (on any drive, under any folder) is drive C's devkitadv/bin.
std::vector<std::string> pathfolders(const std::string& windowspath);

// A name the kit on drive C has in its bin/ (gcc, objcopy, ...) is only ever
// taken from there, never from the project: only when PATH names the kit,
// or when the line gives the tool's path.
found findcommand(const std::string& name, const std::string& windowspath);

}  // namespace posix
