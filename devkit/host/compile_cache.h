// What drive C's gcc adds to ccache so that a compile it answers is the one
// a compile without it would make: which compiles may go through it, what its
// compiler check covers, and, after each compile, whether the answer holds.
#ifndef VORNAKIT_COMPILE_CACHE_H
#define VORNAKIT_COMPILE_CACHE_H
#include <time.h>

// Whether the compile `argv` of `source` may go through ccache: none of the
// options that write files ccache does not restore, read files the compiler
// does not list, choose other compiler parts, or put the clock in the
// object; no dependency list asked for by the environment; an object that
// is a plain file (or none yet); a source whose text does not defeat ccache.
int cache_fits(int argc, char **argv, const char *source);

// ccache's compiler check for the driver `driver` of the kit `kit`: a
// "string:" naming every part the compile runs by device, inode, size,
// modification and change time, and the absence of the parts that could
// stand in for them in the kit's -B folder, the delay loop plugin and the
// headers the kit's specs force on every source. NULL when a part is missing.
const char *cache_compiler_check(const char *kit, const char *driver);

enum cache_verdict {
    CACHE_HOLDS,   // the object is the compile's
    CACHE_RECACHE, // compile again and store over the entry (CCACHE_RECACHE)
    CACHE_PAST     // compile again without ccache
};

// After a compile through ccache that succeeded: `args` its command line
// (compiler first), `depfile` the dependency list it wrote or ccache
// restored, `started` the coarse clock before it began, `kit` the kit.
enum cache_verdict cache_judge(char *const *args, const char *depfile, const struct timespec *started,
                               const char *kit);

// CPATH and C_INCLUDE_PATH of a C compile as -I and -isystem options at
// the end of `args` (n of them, room for 64 more), so that ccache's key
// holds them; the variables leave the environment. The new count, or -1
// when the compile cannot be put so (C++ or Objective-C variables set).
int cache_include_variables(char **args, int n, int c_source);

#endif
