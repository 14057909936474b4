// The one place where Windows and POSIX part ways. On Windows the console
// functions are kernel32's and a command line goes to cmd.exe through the
// C runtime's system(); elsewhere both come from our stand-ins in posix/,
// which keep the Windows names and contracts.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <cstdlib>
namespace platform {
inline int system(const char* line) { return std::system(line); }
}
#else
#include "win32_console.h"
#include "interpreter.h"
namespace platform {
inline int system(const char* line) { return posix::interpret(line); }
}
#endif
