// The compile memo: for each compile command in each folder, the object of
// its last compile, with a fingerprint of every file that went into it. When
// none of them changed, the object is copied back without starting ccache or
// the compiler, so a rebuild after the clean-up costs what make's does.
#ifndef VORNAKIT_MEMO_H
#define VORNAKIT_MEMO_H
#include <limits.h>
#include <time.h>

struct memo {
    char entry[PATH_MAX];  // this command's memo file
    char output[PATH_MAX]; // the object the compile writes
    struct timespec started;
};

// Whether a compile with the caller's arguments can be memoized at all: none
// that write more than the object, read files the compiler does not list as
// dependencies, or print something a memo could not repeat.
int memo_fits(int argc, char **argv);

// Names the memo of the compile `args` (compiler first) of `source`.
// 0: no memo folder can be made.
int memo_open(struct memo *memo, char *const *args, const char *source);

// 1: the object was written from the memo; 0: no memo or something changed;
// -1: the object could not be written (said on stderr).
int memo_use(const struct memo *memo);

// Call just before the compile runs.
void memo_start(struct memo *memo);

// After a compile that succeeded and printed nothing: keeps its object,
// unless a file it read changed while it ran. `depfile` is the compiler's
// dependency list.
void memo_keep(const struct memo *memo, const char *depfile);

#endif
