// Our stand-in for cmd.exe: runs one command line of the forms the
// programs use, and never hands it to a shell.
#pragma once
#include <string>
#include <string_view>

#include "builtins.h"
#include "cmdline.h"

namespace posix {

// Runs the line and returns its status, as the C runtime's system call
// does with cmd.exe.
int interpret(const char* line);

// What batch mode (vornakit-cmd) adds to the same parsing and runner:
// redirections to files, its own built-ins, and programs found along PATH.
class batchhooks {
public:
    virtual ~batchhooks() = default;
    // Runs cmd when it is one of batch mode's built-ins; false otherwise.
    virtual bool builtin(const command& cmd, streams io, int& status) = 0;
    // The POSIX path of the program a line names; false, with the status
    // to give and the message already written, when there is none to run.
    virtual bool findprogram(const std::string& name, streams io, std::string& path,
                             int& status) = 0;
    // Whether the rest of a && chain must not run (a goto or exit in it).
    virtual bool stopped() const = 0;
    // Tells the user that a line uses a form batch mode lacks.
    virtual void refused(std::string_view line, const std::string& why) = 0;
};

// A program named by a batch line, found through hooks, its arguments
// path-mapped and their wildcards expanded.
int runexternal(const command& cmd, streams io, batchhooks* hooks);

}  // namespace posix
