// How much looking-up the interpreter has done, counted so tests can show
// that its work grows with a batch file's length, not with its square.
#pragma once
#include <cstddef>

namespace posix {

struct tally {
    std::size_t variableprobes = 0;    // variable reads and sets, and entries walked
    std::size_t labelprobes = 0;       // label entries looked at by goto and call
    std::size_t linesread = 0;         // batch lines expanded as they are read
    std::size_t charactersparsed = 0;  // text handed to the line parser
};

inline tally& worktally()
{
    static tally counts;
    return counts;
}

}  // namespace posix
