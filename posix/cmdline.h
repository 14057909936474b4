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
};

struct commandline {
    std::vector<command> chain;  // run in order while each succeeds
    std::string error;           // set when the line uses a form we lack
};

commandline parseline(std::string_view line);

}  // namespace posix
