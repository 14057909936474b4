// The one table of cmd's internal commands we have, read by the programs'
// own lines (interpreter.cpp) and by batch mode (shell.h) alike.
#pragma once
#include <string_view>

namespace posix {

class shell;
struct invocation;

struct builtin {
    const char* name;
    bool batchonly;  // the programs' lines never use it
    // How the command leaves errorlevel: set to its status, set only when
    // it fails, or left alone (echo, rem).
    enum class level { always, onfailure, never } sets;
    // The shell is null on the programs' lines.
    int (*run)(shell* sh, const invocation& c);
};

// The entry for a lower-case name, or null.
const builtin* findbuiltin(std::string_view name);

// cmd's internal commands we do not have: refused rather than looked for
// as programs.
bool isunsupported(std::string_view name);

}  // namespace posix
