#define _GNU_SOURCE
#include "make.h"
#include "makekit.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "names_env.h"
#include "text.h"

// What make passes before a recipe line when it runs it through us.
#define RECIPE "--vornakit-recipe"

static void need(int ok)
{
    if (!ok) {
        fputs("make: out of memory\n", stderr);
        exit(127);
    }
}

// cmd.exe's own commands that no POSIX shell has: a recipe that starts with
// one was written for cmd.
static int cmd_only(const char *word, size_t size)
{
    static const char *const names[] = {"del", "erase", "copy", "xcopy", "type", "ren", "rename",
                                        "move", "rd", "md", "cls", "attrib", NULL};
    for (const char *const *name = names; *name; ++name)
        if (strlen(*name) == size && same_ignoring_case_n(word, *name, size))
            return 1;
    return 0;
}

// A word such as obj\*.o, ..\src, .\tool or C:\devkitadv\bin: a Windows
// path, never a POSIX shell's escape (those sit in quotes, before $ or a
// letter of printf, or at the end of the line).
static int windows_path(const char *word, size_t size)
{
    if (size >= 3 && isalpha((unsigned char)word[0]) && word[1] == ':' && word[2] == '\\')
        return 1;
    if ((size >= 3 && strncmp(word, "..\\", 3) == 0) || (size >= 2 && strncmp(word, ".\\", 2) == 0))
        return 1;
    const char *last = NULL;
    for (size_t i = 0; i < size; ++i) {
        if (strchr("\"'$`/", word[i]))
            return 0;
        if (word[i] == '\\')
            last = word + i;
    }
    if (!last || last == word || last + 1 == word + size)
        return 0;
    // The part after the last backslash names a file: it has a dot or a wildcard.
    size_t rest = (size_t)(word + size - last - 1);
    return memchr(last + 1, '.', rest) || memchr(last + 1, '*', rest) || memchr(last + 1, '?', rest);
}

// 1 when a recipe line was written for cmd.exe.
static int cmd_recipe(const char *line)
{
    while (*line == '@' || *line == '-' || *line == '+' || is_blank(*line))
        ++line;
    const char *at = line;
    int first = 1;
    while (*at) {
        while (is_blank(*at))
            ++at;
        size_t size = strcspn(at, " \t&|()");
        if (size == 0) {
            // A command starts again after & && | || and (.
            first = *at == '&' || *at == '|' || *at == '(';
            if (*at)
                ++at;
            continue;
        }
        if (first && cmd_only(at, size))
            return 1;
        if (first && size == 2 && same_ignoring_case_n(at, "if", 2)) {
            const char *next = at + 2;
            while (*next == ' ')
                ++next;
            if (starts_ignoring_case(next, "exist ") || starts_ignoring_case(next, "not ") ||
                starts_ignoring_case(next, "errorlevel ") || starts_ignoring_case(next, "/i ") ||
                *next == '"')
                return 1;
        }
        if (windows_path(at, size))
            return 1;
        first = 0;
        at += size;
    }
    return 0;
}

// The value of a SHELL assignment in a makefile line, or NULL.
static const char *shell_setting(const char *line)
{
    while (*line == ' ')
        ++line;
    if (strncmp(line, "SHELL", 5) != 0)
        return NULL;
    line += 5;
    while (is_blank(*line))
        ++line;
    if (line[0] == ':' && line[1] == '=')
        line += 2;
    else if (line[0] == '?' && line[1] == '=')
        line += 2;
    else if (line[0] == '=')
        line += 1;
    else
        return NULL;
    while (is_blank(*line))
        ++line;
    return line;
}

int make_style_of(const char *path)
{
    FILE *file = fopen(path, "r");
    if (!file)
        return MAKE_POSIX;
    char line[8192];
    int style = MAKE_POSIX, in_rule = 0, continued = 0;
    while (style == MAKE_POSIX && fgets(line, sizeof line, file)) {
        size_t size = strcspn(line, "\r\n");
        int was_continued = continued;
        continued = size > 0 && line[size - 1] == '\\';
        line[size] = '\0';
        if (was_continued)
            continue;
        const char *shell = shell_setting(line);
        if (line[0] == '\t' && in_rule) {
            style = cmd_recipe(line + 1) ? MAKE_CMD : MAKE_POSIX;
        } else if (shell) {
            // The makefile's own choice decides.
            if (strcasestr(shell, "cmd") || strcasestr(shell, "command.com"))
                style = MAKE_CMD;
            else if (strstr(shell, "sh"))
                break;
        } else if (line[0] != '\t' && line[0] != '#' && line[0] != '\0') {
            // A rule line: "targets: prerequisites", never an assignment.
            const char *colon = strchr(line, ':');
            const char *equals = strchr(line, '=');
            in_rule = colon && (!equals || colon < equals) && colon[1] != '=';
            const char *semicolon = in_rule ? strchr(colon, ';') : NULL;
            if (semicolon && cmd_recipe(semicolon + 1))
                style = MAKE_CMD;
        }
    }
    fclose(file);
    return style;
}

// A file in `folder` whose name is `name` in any letter case, as a makefile
// kept on a case-blind disk is found; into `out`.
static int find_blind(const char *folder, const char *name, char *out, size_t size)
{
    DIR *dir = opendir(folder);
    if (!dir)
        return 0;
    struct dirent *entry;
    int found = 0;
    while (!found && (entry = readdir(dir)))
        if (same_ignoring_case(entry->d_name, name))
            found = snprintf(out, size, "%s/%s", folder, entry->d_name) < (int)size;
    closedir(dir);
    return found;
}

// The makefile make will read, by make's own rules: -f, else GNUmakefile,
// makefile, Makefile in the folder -C names.
static int which_makefile(char **argv, char *out, size_t size)
{
    const char *folder = ".", *file = NULL;
    for (int i = 1; argv[i]; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "--") == 0)
            break;
        if ((strcmp(arg, "-f") == 0 || strcmp(arg, "--file") == 0 || strcmp(arg, "--makefile") == 0) &&
            argv[i + 1])
            file = argv[++i];
        else if (strncmp(arg, "--file=", 7) == 0)
            file = arg + 7;
        else if (strncmp(arg, "--makefile=", 11) == 0)
            file = arg + 11;
        else if (strncmp(arg, "-f", 2) == 0 && arg[1] == 'f')
            file = arg + 2;
        else if ((strcmp(arg, "-C") == 0 || strcmp(arg, "--directory") == 0) && argv[i + 1])
            folder = argv[++i];
        else if (strncmp(arg, "--directory=", 12) == 0)
            folder = arg + 12;
        else if (strncmp(arg, "-C", 2) == 0)
            folder = arg + 2;
    }
    if (file) {
        if (file[0] == '/')
            return snprintf(out, size, "%s", file) < (int)size;
        return snprintf(out, size, "%s/%s", folder, file) < (int)size;
    }
    static const char *const names[] = {"GNUmakefile", "makefile", "Makefile"};
    for (int i = 0; i < 3; ++i)
        if (snprintf(out, size, "%s/%s", folder, names[i]) < (int)size && access(out, R_OK) == 0)
            return 1;
    return find_blind(folder, "makefile", out, size);
}

// vornakit-cmd beside our programs: drive C is <prefix>/lib/vornakit/drive_c,
// the programs are in <prefix>/bin.
static int interpreter(const char *kit, char *out, size_t size)
{
    char real[PATH_MAX];
    if (!realpath(kit, real))
        return 0;
    for (int up = 0; up < 4; ++up) {
        char *slash = strrchr(real, '/');
        if (!slash || slash == real)
            return 0;
        *slash = '\0';
    }
    return snprintf(out, size, "%s/bin/vornakit-cmd", real) < (int)size && access(out, X_OK) == 0;
}

// A recipe line, run as the old kit's prompt ran it: through the command
// interpreter, with the kit's bin and tools first on its PATH.
static int run_recipe(const char *kit, const char *line)
{
    static char cmd[PATH_MAX];
    if (!interpreter(kit, cmd, sizeof cmd)) {
        fprintf(stderr, "make: vornakit-cmd not found beside drive C (%s): it runs this makefile's recipes\n",
                kit);
        return 127;
    }
    // vornakit-cmd starts with the batch PATH it is handed: the kit's
    // folders first, before the one handed to us or else Windows' own.
    const char *above = getenv("VORNAKIT_CMD_PATH");
    char *path = NULL;
    need(asprintf(&path, "C:\\devkitadv\\bin;C:\\devkitadv\\tools;%s",
                  above && *above ? above : "C:\\WINDOWS\\system32;C:\\WINDOWS") >= 0);
    need(setenv("VORNAKIT_CMD_PATH", path, 1) == 0);
    char *args[] = {"vornakit-cmd", "/c", (char *)line, NULL};
    execv(cmd, args);
    fprintf(stderr, "make: cannot run %s: %s\n", cmd, strerror(errno));
    return 127;
}

int make_run(const char *kit, const char *self, const char *program, char **argv)
{
    if (argv[1] && strcmp(argv[1], RECIPE) == 0) {
        if (!argv[2] || argv[3]) {
            fputs("make: " RECIPE " takes one recipe line\n", stderr);
            return 2;
        }
        return run_recipe(kit, argv[2]);
    }
    char makefile[PATH_MAX];
    int found = which_makefile(argv, makefile, sizeof makefile);
    int cmd = found && make_style_of(makefile) == MAKE_CMD;
    static char **kitvariables;
    kitvariables = found ? kit_variables(makefile, kit, argv) : NULL;
    // A make started by a cmd makefile's $(MAKE) inherits our SHELL through
    // MAKEFLAGS: a POSIX makefile below it gets the shell back.
    const char *flags = getenv("MAKEFLAGS");
    int inherited = flags && strstr(flags, RECIPE);
    if (!cmd && !inherited && !kitvariables)
        return names_run_make(kit, program, argv);
    // Ours on make's command line outrank the makefile's own.
    int count = 0, extra = 0;
    while (argv[count])
        ++count;
    while (kitvariables && kitvariables[extra])
        ++extra;
    static char **args;
    static char *shell;
    args = calloc((size_t)count + (size_t)extra + 3, sizeof *args);
    need(args != NULL);
    int at = 0;
    for (int i = 0; i < count; ++i)
        args[at++] = argv[i];
    for (int i = 0; i < extra; ++i)
        args[at++] = kitvariables[i];
    if (cmd || inherited) {
        if (cmd)
            need(asprintf(&shell, "SHELL=%s/make", self) >= 0);
        else
            need((shell = strdup("SHELL=/bin/sh")) != NULL);
        args[at++] = shell;
        args[at++] = cmd ? ".SHELLFLAGS=" RECIPE : ".SHELLFLAGS=-c";
    }
    args[at] = NULL;
    return names_run_make(kit, program, args);
}
