// How a file that is no POSIX program runs here, as Windows would have run
// it: a project's own gbafix.exe, padbin.exe or gbfs.exe as our tool of that
// name, any other Windows program under Wine when it is installed, and a
// cartridge (game.gba) opened in an emulator, as its file type was.
#pragma once
#include <string>
#include <vector>

#include "builtins.h"

namespace posix {

// A Windows (MZ) program file.
bool iswindowsprogram(const std::string& path);

// Whether a Windows program can run here: ours stands in for it, or Wine.
bool windowsprogramruns(const std::string& path);

// What runs argv (argv[0] the file found): argv itself for a POSIX
// program, our tool or the kit's program of the same name for a Windows
// one, else wine before it. False, with why, when nothing here runs it.
bool launchargs(const std::vector<std::string>& argv, std::vector<std::string>& run, std::string& why);

// A Game Boy Advance cartridge by its name: .gba, .agb, .mb, any case.
bool iscartridge(const std::string& name);

// The emulator a cartridge opens in: VORNAKIT_EMULATOR (a program's path
// or a name along the POSIX PATH), else the first installed of mgba-qt,
// mgba, mgba-sdl, visualboyadvance-m, vbam. "" for none.
std::string findemulator();

// Opens the cartridge in the emulator and does not wait for it. Without
// an emulator it says so in one line; either way the build has not failed:
// 0, unless the cartridge is not there (1).
int opencartridge(const std::string& shown, const std::string& rom, streams io);

// Starts argv (as launchargs runs it) in a session of its own, reading
// nothing of ours, and does not wait: start without /wait.
int startdetached(const std::string& shown, const std::vector<std::string>& argv, streams io);

// A program on the POSIX PATH (wine, an emulator), or "".
std::string findonposixpath(const std::string& name);

}  // namespace posix
