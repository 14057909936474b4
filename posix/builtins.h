// The command interpreter's own commands: del, copy /b, pause, cls, and
// batch mode's folder, file and console commands.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

// Where a built-in's output goes; null discards it (>nul, 2>nul).
struct streams {
    std::FILE* out;
    std::FILE* err;
};

// "/q" is a switch; "/home/me/x.o" is a POSIX path, as a batch file's %CD%
// gives, and so is anything else with a second separator.
inline bool isswitch(const std::string& arg)
{
    return !arg.empty() && arg[0] == '/' && arg.find_first_of("/\\", 1) == std::string::npos;
}

// Each takes the words after the command's name, already path-mapped.
int del(const std::vector<std::string>& args, streams io);
int copy(const std::vector<std::string>& args, streams io);
// copy in a batch file: cmd's /a and /b modes (joining is text, adding an
// end-of-file byte, unless /b), and a folder or no target copies into it.
int batchcopy(const std::vector<std::string>& args, streams io);
int pause(streams io);
int cls(streams io);

// Batch mode's (vornakit-cmd) own: cd [/d] [folder], md folder...,
// move [/y] source target, ren name newname. Each returns 0 or 1.
int cd(const std::vector<std::string>& args, streams io);
int md(const std::vector<std::string>& args, streams io);
int move(const std::vector<std::string>& args, streams io);
int ren(const std::vector<std::string>& args, streams io);
// The name ren gives oldname for a new name with * and ? (*.bak).
std::string renamed(std::string_view oldname, std::string_view pattern);

// rd [/s] [/q] folder...: /s removes what is inside too (links, never
// their targets); a drive's root or a folder we are in stays.
int rd(const std::vector<std::string>& args, streams io);
// type file...: the bytes of each; with several, each name on err first.
int type(const std::vector<std::string>& args, streams io);
// dir [/b] [/a[-]d] [pattern|folder]...: cmd's listing, or bare names.
int dir(const std::vector<std::string>& args, streams io);
// pushd [folder] (on any drive) and popd: a stack of where we were.
int pushd(const std::vector<std::string>& args, streams io);
int popd(const std::vector<std::string>& args, streams io);
// title text: the terminal's title, when there is a terminal.
int title(const std::vector<std::string>& args, streams io);
// color XY: the console's colours (a terminal's), cmd's hexadecimal pair.
int color(const std::vector<std::string>& args, streams io);
// ver: the Windows of the kit's users.
int ver(const std::vector<std::string>& args, streams io);
// start [/b /min /max /wait ...] ["title"] what [args]: a cartridge opens
// in the emulator (launch.h); a program, found as a line's is along
// windowspath (the batch's PATH), runs without being waited for (with
// /wait, waited for).
int start(const std::vector<std::string>& args, const std::string& windowspath, streams io);

// A line that is only a drive ("d:") makes it the current drive; an
// unmapped one is an error (status 1) that stops the line.
bool isdrivechange(const std::string& name);
int changedrive(const std::string& name, streams io);

}  // namespace posix
