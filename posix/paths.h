// Windows paths on a POSIX file system: backslashes, drive letters, and
// the wildcards (tools/wildcard.h) the Windows C runtime would expand.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace posix {

// Turns a Windows path into a POSIX one: backslashes become slashes,
// "X:\rest" lands in the folder that stands for drive X, "\rest" in the
// current drive's (drives.h), never in this system's root; "." and ".." are
// collapsed by text, as Windows reads them, and never climb above a drive's
// root. A device name (devicename) maps to its device. Returns false with a
// message when the drive is not mapped, or mapped to a relative path, and
// for a network path (\\server\share), which reaches no drive of ours.
// A path that starts with "/" is a POSIX one (as %CD% gives off the drives)
// and stays so while it is within a batch session's reach (drives.h); any
// other is the current drive's, as "\x" is.
// In a batch session, a path whose full form as cmd shows it ("D:\work\x.c")
// is MAX_PATH (260) characters or longer is refused, as cmd refuses it.
bool mappath(std::string_view windows, std::string& mapped, std::string& error);

// cmd's MAX_PATH, its closing NUL counted, and the length of a mapped path's
// full form as cmd shows it.
constexpr std::size_t maxpath = 260;
std::size_t fulllength(const std::string& mapped);

// A program's argument: a switch ("/c", "/O2": a slash and one word that
// names nothing on this system's root) reaches the program as written;
// a relative path may climb above a batch's start folder (a program reads
// "..\..\src\*.c" of its project); anything else is mapped as mappath does.
bool mapargument(std::string_view word, std::string& mapped, std::string& error);

// The devices every folder has on Windows: nul, con, prn, aux, com1-com9 and
// lpt1-lpt9, in any letter case, with any extension ("nul.txt"), in any
// folder ("out\nul"). They are never files: nothing is created, deleted or
// renamed under such a name.
enum class device { none, nul, con, other };
device devicename(std::string_view windows);

// Where a device goes here: nul and the printer and serial ports to
// /dev/null, con to the terminal; without one, to our standard output when
// that is a pipe or a file we append to, else nowhere.
std::string devicepath(device which);

// "if exist": a file or folder, a pattern that matches one, or a device;
// "folder\nul" holds only when the folder does, the era's test for one.
bool pathexists(std::string_view windows);

// "a/./b/../c" is "a/c": the text alone decides, as on Windows, even when b
// is a link. A rooted path never climbs above its root; a relative one
// keeps the ".." it starts with. Empty parts and a final slash stay.
std::string collapsed(std::string_view path);

// Whether a path starts with a drive letter and a colon ("C:\x", "c:x").
bool hasdrive(std::string_view path);

// The folder that stands for a drive: VORNAKIT_DRIVE_<X> (an absolute
// path), or for drive C the drive_c folder shipped beside the running program.
bool drivefolder(char drive, std::string& folder, std::string& error);

// The folder of the running program (our tools are installed beside it).
bool programfolder(std::string& folder);

// Splits "dir/name" into "dir/" (empty for the current folder) and "name".
void splitpath(const std::string& path, std::string& folder, std::string& name);

}  // namespace posix
