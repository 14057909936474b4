// The command interpreter's own commands: del, copy /b, pause, cls, and
// batch mode's cd, md, move, ren.
#pragma once
#include <cstdio>
#include <string>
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
int pause(streams io);
int cls(streams io);

// Batch mode's (vornakit-cmd) own: cd [/d] [folder], md folder...,
// move [/y] source target, ren name newname. Each returns 0 or 1.
int cd(const std::vector<std::string>& args, streams io);
int md(const std::vector<std::string>& args, streams io);
int move(const std::vector<std::string>& args, streams io);
int ren(const std::vector<std::string>& args, streams io);

}  // namespace posix
