// The old compiler kept every empty loop; a game's intro waits with them.
// Our plugin keeps them with the old cost. Without it, GCC's own flags keep
// them at GCC's cost, never with unrolling: an unrolled kept loop of the era
// (its counter beside an uninitialised variable) never ends.
#define _GNU_SOURCE
#include "delays.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "text.h"

// Whether the line asks GCC to unroll loops.
static int unrolls(int argc, char **argv)
{
    int on = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "-funroll-loops") == 0 || strcmp(arg, "-funroll-all-loops") == 0 ||
            strcmp(arg, "-fpeel-loops") == 0 || strcmp(arg, "-fprofile-use") == 0 ||
            starts_with(arg, "-fprofile-use=") || strcmp(arg, "-Ofast") == 0)
            on = 1;
        else if (strcmp(arg, "-fno-unroll-loops") == 0)
            on = 0;
        else if (starts_with(arg, "--param=max-unroll") ||
                 (strcmp(arg, "--param") == 0 && i + 1 < argc && starts_with(argv[i + 1], "max-unroll")))
            on = 1; // a limit of its own is no less unrolling
    }
    return on;
}

int delay_options(char **args, const char *kit, int argc, char **argv)
{
    char *plugin;
    if (asprintf(&plugin, "%s/lib/keeploops.so", kit) < 0) {
        fputs("out of memory\n", stderr);
        exit(127);
    }
    if (access(plugin, R_OK) == 0) {
        char *option;
        if (asprintf(&option, "-fplugin=%s", plugin) < 0) {
            fputs("out of memory\n", stderr);
            exit(127);
        }
        free(plugin);
        args[0] = option;
        return 1;
    }
    free(plugin);
    if (unrolls(argc, argv))
        return 0;
    // The calls stay (no function is proved free of effects), the loops
    // stay (no dead code removal of them), uncounted (Thumb 17 cycles a
    // pass, ARM 32, as the old -O1). They do nothing at -O0.
    args[0] = "-fno-tree-dce";
    args[1] = "-fno-ipa-pure-const";
    args[2] = "-fno-ipa-modref";
    args[3] = "-fno-tree-loop-optimize";
    return 4;
}
