// What drive C's tools add to a command line of the old kit's era. That kit's
// gcc and ld had a GBA layout built in, defaulted to common symbols and
// linked objects of any EABI version; Debian's tools do none of it.
#define _GNU_SOURCE
#include "options.h"

#include "abi.h"
#include "delays.h"
#include "text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int ends_with(const char *text, const char *suffix)
{
    size_t t = strlen(text), s = strlen(suffix);
    return t >= s && strcmp(text + t - s, suffix) == 0;
}

static char *text_of(const char *format, const char *kit, const char *file)
{
    char *text;
    if (asprintf(&text, format, kit, file) < 0) {
        fputs("out of memory\n", stderr);
        exit(127);
    }
    return text;
}

const char *tool_name(const char *name)
{
    static const char prefix[] = "arm-agb-elf-";
    return starts_with(name, prefix) && name[sizeof prefix - 1] ? name + sizeof prefix - 1 : name;
}

int kit_folder(const char *folder, char *kit, size_t size)
{
    const char *up = ends_with(folder, "/arm-agb-elf/bin") ? "/../.." : "/..";
    return (size_t)snprintf(kit, size, "%s%s", folder, up) < size;
}

// gba.specs or gba_mb.specs, in any folder and any letter case (Windows).
static int kit_specs(const char *file, int *multiboot)
{
    const char *slash = strrchr(file, '/'), *backslash = strrchr(file, '\\');
    const char *name = slash > backslash ? slash + 1 : backslash ? backslash + 1 : file;
    if (same_ignoring_case(name, "gba_mb.specs")) {
        *multiboot = 1;
        return 1;
    }
    return same_ignoring_case(name, "gba.specs");
}

int drop_kit_specs(int argc, char **argv, int *multiboot)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const char *joined = starts_with(arg, "-specs=") ? arg + 7 : starts_with(arg, "--specs=") ? arg + 8 : NULL;
        if (joined && kit_specs(joined, multiboot))
            continue;
        if ((strcmp(arg, "-specs") == 0 || strcmp(arg, "--specs") == 0) && i + 1 < argc &&
            kit_specs(argv[i + 1], multiboot)) {
            ++i;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = NULL;
    return kept;
}

// -Ttext=, -Tdata=, -Tbss= and -T*-segment move a section; the rest of -T*
// names a linker script.
int names_script(const char *option)
{
    static const char *const moves[] = {"-Ttext", "-Tdata", "-Tbss", "-Trodata-segment",
                                        "-Tldata-segment"};
    if (!starts_with(option, "-T"))
        return starts_with(option, "--script") || starts_with(option, "-dT") ||
               starts_with(option, "--default-script");
    for (size_t i = 0; i < sizeof moves / sizeof *moves; ++i)
        if (starts_with(option, moves[i]))
            return 0;
    return 1;
}

int own_script(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (names_script(arg))
            return 1;
        if (strcmp(arg, "-Xlinker") == 0 && i + 1 < argc) {
            if (names_script(argv[++i]))
                return 1;
        } else if (starts_with(arg, "-Wl,")) {
            char *options = strdup(arg + 4);
            if (!options) {
                fputs("out of memory\n", stderr);
                exit(127);
            }
            int found = 0;
            for (char *option = strtok(options, ","); option && !found; option = strtok(NULL, ","))
                found = names_script(option);
            free(options);
            if (found)
                return 1;
        } else if (strcmp(arg, "-o") == 0 || strcmp(arg, "-x") == 0 || strcmp(arg, "-include") == 0 ||
                   strcmp(arg, "-isystem") == 0 || strcmp(arg, "-I") == 0 || strcmp(arg, "-L") == 0) {
            ++i; // its value is not an option
        }
    }
    return 0;
}

// A gcc line that stops before the link.
static int no_link(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-c") == 0 || strcmp(argv[i], "-S") == 0 || strcmp(argv[i], "-E") == 0)
            return 1;
    return 0;
}

int compiler_options(char **args, const char *kit, int argc, char **argv, int multiboot)
{
    int n = 0;
    args[n++] = "-mcpu=arm7tdmi";
    args[n++] = text_of("-B%s/lib/", kit, "");
    // Only a script of the project's own replaces ours: -nostartfiles or
    // -nostdlib alone drop our start-up object (gcc does that) and keep the
    // GBA layout, as the old kit's ld had it built in.
    args[n++] = text_of("-specs=%s/lib/%s", kit, own_script(argc, argv) ? "gba-own.specs" : "gba.specs");
    args[n++] = text_of("-isystem%s/%s", kit, "include");
    // GCC before 10 merged `int x;` defined in several files; the project's
    // own -fno-common, coming later, still wins.
    args[n++] = "-fcommon";
    // An object, not --defsym: the script asks DEFINED(__gba_multiboot)
    // before gcc's -Wl options are read.
    if (multiboot && !no_link(argc, argv))
        args[n++] = text_of("%s/lib/%s", kit, "gba-multiboot.o");
    // The old compiler kept empty delay loops.
    n += delay_options(args + n, kit, argc, argv);
    // The old compiler rounded every struct to 4 bytes.
    n += abi_options(args + n, kit, argc, argv);
    return n;
}

int compiler_trailer(char **args, const char *kit, int argc, char **argv)
{
    // ld reads -T scripts in order, and gcc passes its -T options last: ours
    // comes after the project's, so the project's statements match first.
    if (no_link(argc, argv) || !own_script(argc, argv))
        return 0;
    args[0] = "-T";
    args[1] = text_of("%s/lib/%s", kit, "old-script.ld");
    return 2;
}

static int is_option(const char *arg, const char *option)
{
    size_t length = strlen(option);
    return strncmp(arg, option, length) == 0 &&
           (arg[length] == '\0' || (option[1] == '-' && arg[length] == '='));
}

// An ld line that makes no program: a partial link, or a question.
static int not_a_program(int argc, char **argv)
{
    static const char *const options[] = {"-r", "-i", "-Ur", "--relocatable", "--help",
                                          "--version", "-v", "-V", "--verbose"};
    for (int i = 1; i < argc; ++i)
        for (size_t k = 0; k < sizeof options / sizeof *options; ++k)
            if (is_option(argv[i], options[k]))
                return 1;
    return 0;
}

// 2: a default script (-dT), read after every -T, so ours could not come
// last; 1: a -T script; 0: none.
static int ld_script(int argc, char **argv)
{
    int found = 0;
    for (int i = 1; i < argc; ++i) {
        if (starts_with(argv[i], "-dT") || starts_with(argv[i], "--default-script"))
            return 2;
        if (names_script(argv[i]))
            found = 1;
    }
    return found;
}

int linker_options(char **args, const char *kit, int argc, char **argv)
{
    int n = 0;
    // Objects of the old kit are EABI version 0; ld refuses to mix them with
    // today's unless told not to check.
    args[n++] = "--no-warn-mismatch";
    // The old kit's ld had the GBA layout as its built-in script.
    if (ld_script(argc, argv) == 0 && !not_a_program(argc, argv)) {
        args[n++] = "-T";
        args[n++] = text_of("%s/lib/%s", kit, "gba.ld");
    }
    return n;
}

// An as option that names the CPU or architecture: -mcpu=, -march=, or one of
// the older spellings as still takes (-marm7tdmi, -marmv4t, -mstrongarm, ...).
static int names_cpu(const char *option)
{
    if (starts_with(option, "-mcpu=") || starts_with(option, "-march="))
        return 1;
    if (starts_with(option, "-marm"))
        return (option[5] >= '0' && option[5] <= '9') || option[5] == 'v';
    return starts_with(option, "-mstrongarm") || starts_with(option, "-mxscale");
}

int assembler_options(char **args, int argc, char **argv)
{
    // The old kit's as was built for the ARM7TDMI; Debian's defaults to a CPU
    // with Thumb-2, where `ldr r1, =0x5000000` in Thumb code becomes a mov.w
    // the console cannot run. gcc always names an architecture, and a .cpu or
    // .arch directive in the source overrides the option.
    for (int i = 1; i < argc; ++i)
        if (names_cpu(argv[i]))
            return 0;
    args[0] = "-mcpu=arm7tdmi";
    return 1;
}

int linker_trailer(char **args, const char *kit, int argc, char **argv)
{
    if (ld_script(argc, argv) != 1 || not_a_program(argc, argv))
        return 0;
    args[0] = "-T";
    args[1] = text_of("%s/lib/%s", kit, "old-script.ld");
    return 2;
}
