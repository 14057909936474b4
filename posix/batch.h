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

// cmd's switches before its line: /q, /v:on, /s, then /c or /k.
struct cmdoptions {
    bool line = false;  // /c or /k was given: a line follows
    bool quiet = false, delayed = false, stripquotes = false;
    std::string glued;    // what follows /c in its own word ("/cx.bat")
    std::string unknown;  // the first word that is none of these
};
// Reads words[0..] while they are switches, through /c or /k; used is how
// many it took (an unknown word is not taken).
cmdoptions readcmdoptions(const std::vector<std::string>& words, std::size_t& used);

// cmd /c LINE: one line, with the same built-ins and PATH; LINE loses its
// outer quotes by cmd's rule.
int runbatchline(const std::string& line, const cmdoptions& options = {});

}  // namespace posix
