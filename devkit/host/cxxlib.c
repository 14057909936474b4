// A link asking for the C++ library that is not installed: ld says only
// "cannot find -lstdc++"; we add the package that has it.
#define _GNU_SOURCE
#include "cxxlib.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#define PACKAGE "libstdc++-arm-none-eabi-newlib"

static int cxx_name(const char *name)
{
    return strcmp(name, "stdc++") == 0 || strcmp(name, "supc++") == 0;
}

// -lNAME, -l NAME, --library=NAME, or any of them inside -Wl, or -Xlinker.
static int names_cxx(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if ((strcmp(arg, "-l") == 0 || strcmp(arg, "-Xlinker") == 0) && i + 1 < argc) {
            const char *next = argv[++i];
            if (arg[1] == 'l' ? cxx_name(next) : strncmp(next, "-l", 2) == 0 && cxx_name(next + 2))
                return 1;
        } else if (strncmp(arg, "-l", 2) == 0 && cxx_name(arg + 2)) {
            return 1;
        } else if (strncmp(arg, "--library=", 10) == 0 && cxx_name(arg + 10)) {
            return 1;
        } else if (strncmp(arg, "-Wl,", 4) == 0) {
            for (const char *at = strstr(arg, ",-l"); at; at = strstr(at + 1, ",-l")) {
                size_t length = strcspn(at + 3, ",");
                if ((length == 6 && strncmp(at + 3, "stdc++", 6) == 0) ||
                    (length == 6 && strncmp(at + 3, "supc++", 6) == 0))
                    return 1;
            }
        }
    }
    return 0;
}

static int has(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], option) == 0)
            return 1;
    return 0;
}

int asks_cxx_library(const char *tool, int argc, char **argv)
{
    if (strcmp(tool, "ld") == 0)
        return names_cxx(argc, argv);
    if (has(argc, argv, "-c") || has(argc, argv, "-S") || has(argc, argv, "-E"))
        return 0;
    if (names_cxx(argc, argv))
        return 1;
    return strcmp(tool, "g++") == 0 && !has(argc, argv, "-nostdlib") &&
           !has(argc, argv, "-nodefaultlibs") && !has(argc, argv, "-nostdlib++");
}

// Whether GCC finds libstdc++.a: it prints the bare name when it does not.
static int installed(const char *gcc)
{
    int out[2];
    if (!gcc || pipe(out) != 0)
        return 1; // cannot tell: say nothing
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *line[] = {(char *)gcc, "-print-file-name=libstdc++.a", NULL};
    pid_t child;
    int spawned = posix_spawn(&child, gcc, &actions, NULL, line, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char answer[4096];
    size_t got = 0;
    ssize_t part;
    while (spawned == 0 && got < sizeof answer - 1 &&
           ((part = read(out[0], answer + got, sizeof answer - 1 - got)) > 0 || (part < 0 && errno == EINTR)))
        if (part > 0)
            got += (size_t)part;
    close(out[0]);
    answer[got] = '\0';
    int status = 0;
    if (spawned != 0)
        return 1;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0) || strchr(answer, '/') != NULL;
}

int link_naming_package(char **args, const char *tool, const char *gcc)
{
    pid_t child;
    int spawned = posix_spawn(&child, args[0], NULL, NULL, args, environ);
    if (spawned != 0) {
        fprintf(stderr, "%s: cannot run %s: %s\n", tool, args[0], strerror(spawned));
        return 127;
    }
    // A key that ends the build reaches the link and us alike (one process
    // group); a link ended otherwise by a signal ends us the same way.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 127;
    if (code != 0 && !installed(gcc))
        fprintf(stderr, "%s: the link asks for the C++ library (-lstdc++), which is not installed: "
                        "apt-get install " PACKAGE "\n", tool);
    return code;
}
