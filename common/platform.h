// The one place where Windows and POSIX part ways. On Windows the console
// functions are kernel32's and a command line goes to cmd.exe through the
// C runtime's system(); elsewhere both come from our stand-ins in posix/,
// which keep the Windows names and contracts.
#pragma once
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#include <cstdlib>
#include <sys/stat.h>
namespace platform {
inline void startup() {}
inline void releasefolder() {}
inline int system(const char* line) { return std::system(line); }
// fopen would accept a directory: only a regular file counts as opened.
inline std::FILE* openprobe(const char* name)
{
    std::FILE* file = std::fopen(name, "r");
    struct stat info;
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file);
        file = nullptr;
    }
    return file;
}
}  // namespace platform
#else
#include "win32_console.h"
#include "interpreter.h"
#include "process.h"
namespace platform {
inline void startup() { posix::startup(); }
inline void releasefolder() { posix::releasefolder(); }
inline int system(const char* line) { return posix::interpret(line); }
inline std::FILE* openprobe(const char* name) { return posix::openprobe(name); }
}  // namespace platform
#endif
