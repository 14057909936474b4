// Batch mode of our interpreter (vornakit-cmd): a batch file of the era
// of DevKit Advance run as cmd.exe runs it. Its lines go through the same
// parsing, paths, wildcards, built-ins and runner as the programs' lines;
// this adds cmd's control flow: labels, goto, call, if, blocks, variables.
#pragma once
#include <string>
#include <vector>

namespace posix {

// Runs FILE with arguments %1..%9; returns the last errorlevel, or exit's.
int runbatchfile(const std::string& file, const std::vector<std::string>& args);

// cmd /c LINE: one line, with the same built-ins and PATH.
int runbatchline(const std::string& line);

}  // namespace posix
