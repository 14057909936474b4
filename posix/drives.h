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

// Back to the state of a fresh start (a new batch run in the same process).
void resetdrives();

}  // namespace posix
