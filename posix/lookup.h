// Where a command of a batch file is, found as cmd finds it: a name with a
// folder, a drive or an extension is that file; a bare name is looked for in
// the current folder, then along the batch's PATH, each folder trying .com,
// .exe, .bat and .cmd after it, in any letter case.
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

// The PATH a batch file starts with, as the kit's install had users set it:
// the kit's bin on drive C before Windows' own folders.
inline constexpr const char* startingpath = "C:\\devkitadv\\bin;C:\\WINDOWS\\system32;C:\\WINDOWS";

// The folders a Windows PATH names, mapped: an entry naming a folder whose
// name starts with devkitadv ("devkitadv-r5-beta-3\bin"), on any drive and
// under any folder, is drive C's devkitadv/bin.
std::vector<std::string> pathfolders(const std::string& windowspath);

// A bare name follows cmd's order: the current folder first, then PATH.
// The kit's programs carry no extension; a file without one counts only in
// a PATH folder, never in the project's (there "make" is a makefile), and
// never as a batch file. Windows programs a project carries run as
// runprogram (program.h) says.
found findcommand(const std::string& name, const std::string& windowspath);

// The batch file "vornakit-cmd NAME" runs: NAME as given when it has an
// extension, else NAME.bat, then NAME.cmd, in any letter case; a file
// without an extension only when neither exists. The POSIX path, or "".
std::string findbatchfile(const std::string& mappedname);

// Whether the name is a batch file's (.bat or .cmd, any case).
bool isbatchname(const std::string& name);

}  // namespace posix
