// Splits a cmd.exe-style command line into the commands of a && chain.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace posix {

struct word {
    std::string text;
    bool quoted = false;  // some part was in double quotes: no wildcards
};

struct command {
    std::vector<word> words;
    bool nulout = false;  // >nul or 1>nul
    bool nulerr = false;  // 2>nul
    // Batch mode only: redirections to files, and the command as written
    // without them (echo and set take their text as it stands).
    std::string outfile, errfile;  // > or >>, 2> or 2>>: the target as written
    bool outappend = false, errappend = false;
    bool errtoout = false;  // 2>&1
    std::string raw;
};

struct commandline {
    std::vector<command> chain;  // run in order while each succeeds
    std::string error;           // set when the line uses a form we lack
};

// files: batch mode, where > >> 2> may name a file and 2>&1 joins the
// streams; the programs' lines know only nul.
commandline parseline(std::string_view line, bool files = false);

// A batch command's words, split at blanks outside quotes, quotes removed.
std::vector<word> splitwords(std::string_view text);

// The name at the start of a command as cmd sees it ("echo." is echo,
// "cd.." is cd, "path=x" is path), lower case, and the text after it.
std::string commandname(std::string_view text, std::string_view& rest);

}  // namespace posix
