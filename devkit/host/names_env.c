#define _GNU_SOURCE
#include "names_env.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "winname.h"

#define LIBRARY "libvornakit-names.so"

static void need(int ok)
{
    if (!ok) {
        fputs("make: out of memory\n", stderr);
        exit(127);
    }
}

// Whether `list` (separated by `separators`) already starts with `entry`.
static int first_entry(const char *list, const char *entry, const char *separators)
{
    size_t size = strlen(entry);
    return list && strncmp(list, entry, size) == 0 &&
           (list[size] == '\0' || strchr(separators, list[size]));
}

void names_preload(const char *kit)
{
    char real[PATH_MAX];
    if (realpath(kit, real))
        names_preload_real(real);
}

void names_preload_real(const char *real)
{
    char library[PATH_MAX + sizeof "/lib/" LIBRARY];
    snprintf(library, sizeof library, "%s/lib/" LIBRARY, real);
    // The loader splits its list at blanks and colons: such a path cannot
    // be named there, and the names are then used as written.
    if (strpbrk(library, " :\t\n") || access(library, R_OK) != 0)
        return;
    const char *list = getenv("LD_PRELOAD");
    if (first_entry(list, library, ": "))
        return;
    char *value = NULL;
    need((list && list[0] ? asprintf(&value, "%s:%s", library, list)
                          : asprintf(&value, "%s", library)) >= 0);
    need(setenv("LD_PRELOAD", value, 1) == 0);
    free(value);
#ifdef __SANITIZE_ADDRESS__
    // A sanitizer build of bin/ (gcc runs bin/as through lib/) refuses to
    // start with a library loaded before its runtime; ours wraps no
    // allocation, so that order is harmless here.
    const char *options = getenv("ASAN_OPTIONS");
    need((options && options[0] ? asprintf(&value, "%s:verify_asan_link_order=0", options)
                                : asprintf(&value, "verify_asan_link_order=0")) >= 0);
    need(setenv("ASAN_OPTIONS", value, 1) == 0);
    free(value);
#endif
}

const char *names_found(const char *path)
{
    static char spelling[PATH_MAX];
    char other[PATH_MAX];
    if (strlen(path) < PATH_MAX && winname_find(path, spelling, other, 0) == WINNAME_ONE)
        return spelling;
    return path;
}

int names_run_make(const char *kit, const char *program, char **argv)
{
    if (!program || access(program, X_OK) != 0) {
        fputs("make: GNU make is not installed: apt-get install make\n", stderr);
        return 127;
    }
    names_preload(kit);
    // The library leaves make's environment as it loads: the recipes'
    // programs are not drive C's tools unless drive C's bin/ runs them.
    if (getenv("LD_PRELOAD"))
        need(setenv("VORNAKIT_NAMES_HERE_ONLY", "1", 1) == 0);
    char real[PATH_MAX], bin[PATH_MAX + 8];
    if (realpath(kit, real)) {
        snprintf(bin, sizeof bin, "%s/bin", real);
        const char *path = getenv("PATH");
        if (!first_entry(path, bin, ":")) {
            char *value = NULL;
            // No PATH: the one the shell would have used.
            need(asprintf(&value, "%s:%s", bin, path ? path : "/usr/local/bin:/usr/bin:/bin") >= 0);
            need(setenv("PATH", value, 1) == 0);
            free(value);
        }
    }
    // argv[0] stays ours: $(MAKE) in a recipe runs drive C's make again.
    execv(program, argv);
    fprintf(stderr, "make: cannot run %s: %s\n", program, strerror(errno));
    return 127;
}
