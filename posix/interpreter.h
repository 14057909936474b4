// Our stand-in for cmd.exe: runs one command line of the forms the
// programs use, and never hands it to a shell.
#pragma once

namespace posix {

// Runs the line and returns its status, as the C runtime's system call
// does with cmd.exe.
int interpret(const char* line);

}  // namespace posix
