// Runs an outside program and waits for it, as cmd.exe would.
#pragma once
#include <string>
#include <vector>

#include "builtins.h"

namespace posix {

// argv[0] is the program's POSIX path. Returns its exit status; 9009 when
// there is no such program, 1 when it cannot be run, 128 + the signal when
// a signal killed it. quietout / quieterr send those streams to /dev/null.
// The program runs in a process group of its own (with the terminal, when
// the terminal is ours); SIGINT, SIGTERM, SIGHUP or SIGQUIT meanwhile goes to
// that whole group, and once all of it has ended (killed, after a grace
// period, if it will not) we end by the same signal. `typed`, when given, is
// argv with its patterns unexpanded: run instead when argv is too long.
int runprogram(const std::string& shown, const std::vector<std::string>& argv, bool quietout,
               bool quieterr, const std::vector<std::string>* typed = nullptr);

}  // namespace posix
