// Windows file names for the Debian tools drive C's bin/ runs: the
// environment that preloads libvornakit-names.so into them, and `make`.
#ifndef VORNAKIT_NAMES_ENV_H
#define VORNAKIT_NAMES_ENV_H

// Asks for lib/libvornakit-names.so of `kit` in the programs we start.
// Without it (or under a path the loader cannot name) names stay as written.
void names_preload(const char *kit);
// The same for a kit named by its real path (no link, no "..").
void names_preload_real(const char *real);

// The file a tool under the library opens for `path`: `path` itself when it
// exists as written or nothing else fits, else its Windows spelling (in a
// buffer of ours, good until the next call). For what the wrapper itself
// opens after a tool has named or made it.
const char *names_found(const char *path);

// Runs Debian's make (`program`, a full path) as drive C's: file names as
// above for make itself, drive C's bin/ first on PATH for its recipes.
// Returns only when make cannot be started.
int names_run_make(const char *kit, const char *program, char **argv);

#endif
