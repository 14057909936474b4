// The compile memo: for each compile command in each folder, the object of
// its last compile, with what the compiler was made of and every file that
// went into it: the files it read, the compiler's parts, and the names it
// looked for and did not find. When none of them changed, the object is
// copied back without starting ccache or the compiler, so a rebuild after the
// clean-up costs what make's does.
#ifndef VORNAKIT_MEMO_H
#define VORNAKIT_MEMO_H
#include <limits.h>
#include <time.h>

struct memo {
    int folder;            // the memo's folder, open
    char entry[80];        // this command's file in it
    char output[PATH_MAX]; // the object the compile writes
    char as_deps[PATH_MAX]; // what the assembler read, as it lists it
    struct timespec started;
};

// Whether the compile `argv` of `source` may go through the memo and ccache:
// none of the options that write more than the object, read files the
// compiler does not list, choose other compiler parts, or put the clock in
// the object; no dependency list asked for by the environment; an object
// that is a plain file (or none yet).
int memo_fits(int argc, char **argv, const char *source);

// Names the memo of the compile `args` (compiler first) of `source` in the
// open folder `cache` (ccache's). 0: no memo folder can be used.
int memo_open(struct memo *memo, char *const *args, const char *source, int cache);

// 1: the object was written from the memo; 0: no entry; 2: an entry that no
// longer holds (ccache must not answer either: what changed may be something
// it does not see); -1: the object could not be written (said on stderr).
int memo_use(const struct memo *memo);

// Call just before the compile runs.
void memo_start(struct memo *memo);

// After a compile that succeeded: keeps its object when it printed nothing
// and everything it read can be checked next time; otherwise leaves a mark
// that makes the next compile run afresh. `depfile` is the compiler's
// dependency list, `args` its command line (compiler first, without ccache).
void memo_keep(const struct memo *memo, const char *depfile, char *const *args, int printed);

// After a compile that failed: nothing of the last one is answered again.
void memo_drop(const struct memo *memo);

#endif
