// The old kit's compiler (GCC 3, APCS) gave every struct and union a size
// and alignment of a multiple of 4 bytes; games of that era rely on it. A
// compile run under the kit's own names gets that layout; one run under
// another kit's names (a devkitARM project's arm-none-eabi-gcc leading here)
// keeps today's, which that kit had. Without the plugin nothing changes:
// GCC's own -mstructure-size-boundary would warn on every compile.
#define _GNU_SOURCE
#include "abi.h"
#include "text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// gcc, g++, arm-agb-elf-gcc, arm-agb-elf-g++, in any letter case, with or
// without .exe: the names the old kit's compiler had.
static int old_name(const char *argv0)
{
    const char *slash = strrchr(argv0, '/');
    const char *name = slash ? slash + 1 : argv0;
    size_t length = strlen(name);
    if (length > 4 && same_ignoring_case(name + length - 4, ".exe"))
        length -= 4;
    if (length > 12 && starts_ignoring_case(name, "arm-agb-elf-")) {
        name += 12;
        length -= 12;
    }
    return (length == 3 && same_ignoring_case_n(name, "gcc", 3)) ||
           (length == 3 && same_ignoring_case_n(name, "g++", 3));
}

// An option that chooses the layout or the calling standard: the project's
// own choice stands. (-mapcs-frame and kin only shape stack frames; the old
// kit gave its layout with them too.)
static int own_layout(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (starts_with(argv[i], "-mabi=") || starts_with(argv[i], "-mstructure-size-boundary"))
            return 1;
    return 0;
}

int abi_options(char **args, const char *kit, int argc, char **argv)
{
    if (argc < 1 || !argv[0] || !old_name(argv[0]) || own_layout(argc, argv))
        return 0;
    char *plugin;
    if (asprintf(&plugin, "-fplugin=%s/lib/oldabi.so", kit) < 0) {
        fputs("out of memory\n", stderr);
        exit(127);
    }
    if (access(plugin + 9, R_OK) != 0) {
        free(plugin);
        return 0;
    }
    args[0] = plugin;
    return 1;
}
