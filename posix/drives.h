// The interpreter's drives as cmd keeps them: one current drive, and the
// folder last current on each of the others. A rooted path ("\x") is on the
// current drive; "d:" and "cd /d" change it.
#pragma once
#include <string>

namespace posix {

// The current drive, upper case. Until a line changes it, the mapped drive
// whose folder holds the current folder; for a folder under none of them
// (a project anywhere in the home folder), C, as from a C: prompt.
char currentdrive();

// The POSIX folder of the current drive's root.
bool currentroot(std::string& folder, std::string& error);

// The mapped drive whose folder holds a POSIX path (the deepest one), or 0.
char drivecontaining(const std::string& path);

// The folder "d:name" is relative to: "" for the current folder (d is the
// current drive and we are on it), else the folder last current on d, else
// its root.
bool drivecurrentfolder(char drive, std::string& folder, std::string& error);

// "d:": makes d the current drive and enters the folder last current on it
// (its root at first). False, with why, when d is not mapped or cannot be
// entered; nothing changes then.
bool selectdrive(char drive, std::string& error);

// Enters a POSIX folder that is on the given drive and makes that drive
// current ("cd /d d:\x", pushd, popd). False with errno set when chdir fails.
bool enterfolder(char drive, const std::string& folder);

// "cd d:\x" while on another drive: d's current folder changes, ours does not.
void setdrivefolder(char drive, const std::string& folder);

// Back to the state of a fresh start (a new batch run in the same process);
// the session ends too.
void resetdrives();

// A batch session: what a batch may reach besides its drives. When its start
// folder is under no mapped drive, the tree holding it (the user's home, else
// the first folder under / that holds it) is the session's root, as a
// drive's root is: ".." never climbs above it, and a POSIX absolute path (as
// %CD% or %~dp0 give there) counts only inside it, or inside the folder of
// the batch file named to run. A session started inside the root a parent
// interpreter handed down (VORNAKIT_CMD_ROOT) keeps that root. Outside a
// session (the programs' own lines) paths are read as before.
void beginsession(const std::string& batchfile = {});
bool insession();

// The session tree (resolved) a POSIX folder is in, "" for none: the root
// ".." stops at when the folder is under no drive.
std::string sessiontree(const std::string& folder);

// Whether a POSIX path (collapsed) is inside a mapped drive or a session tree.
bool withinreach(const std::string& path);

// A POSIX path as cmd shows it: "D:\work\game" inside a mapped drive,
// else as it is.
std::string shownpath(const std::string& path);

// The current folder as cmd shows it (%CD%, cd, the prompt).
std::string shownfolder();

}  // namespace posix
