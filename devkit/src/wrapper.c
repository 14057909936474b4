// The programs in drive C's devkitadv/bin: one small program under many names
// (gcc, g++, as, ld, ...). Each runs the Debian cross tool of its name, by the
// full path our build found (lib/toolchain), never through PATH or a shell:
// a project folder on PATH must not be able to stand in for the compiler.
// gcc and g++ add the GBA's CPU, our specs file and include folder, and go
// through our compile memo and ccache for compiles (VORNAKIT_CCACHE=0: off).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "armlabels.h"
#include "memo.h"
#include "options.h"
#include "names_env.h"

extern char **environ;

#define PACKAGES "apt-get install gcc-arm-none-eabi libnewlib-arm-none-eabi"

static const char *tool;

static void fail(const char *what)
{
    fprintf(stderr, "%s: %s\n", tool, what);
    exit(127);
}

static void missing(void)
{
    const char *what = strcmp(tool, "gcc") == 0 || strcmp(tool, "g++") == 0
                           ? "the ARM cross compiler is not installed: "
                           : "the ARM cross binutils are not installed: ";
    fprintf(stderr, "%s: %s" PACKAGES "\n", tool, what);
    exit(127);
}

// Our own path: the kernel's record of it, else argv[0] when it holds a folder.
static void find_self(const char *argv0, char *path, size_t size)
{
    ssize_t length = readlink("/proc/self/exe", path, size - 1);
    if (length > 0) {
        path[length] = '\0';
        return;
    }
    if (!strchr(argv0, '/') || !realpath(argv0, path))
        fail("cannot find the folder it was started from");
}

// lib/toolchain holds "NAME FULL-PATH" lines, written when our build ran.
static char *lookup(const char *kit, const char *name)
{
    char file[PATH_MAX];
    snprintf(file, sizeof file, "%s/lib/toolchain", kit);
    FILE *list = fopen(file, "r");
    if (!list)
        return NULL;
    char line[PATH_MAX + 64];
    char *found = NULL;
    size_t name_length = strlen(name);
    while (!found && fgets(line, sizeof line, list)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (strncmp(line, name, name_length) == 0 && line[name_length] == ' ' &&
            line[name_length + 1] == '/')
            found = strdup(line + name_length + 1);
    }
    fclose(list);
    return found;
}

static int runnable(const char *path)
{
    struct stat status;
    return path && stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, X_OK) == 0;
}

static int starts_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

static int compile_only(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-c") == 0)
            return 1;
    return 0;
}

static int ends_with(const char *text, const char *suffix)
{
    size_t t = strlen(text), s = strlen(suffix);
    return t >= s && strcmp(text + t - s, suffix) == 0;
}

// One C or C++ source and no dependency options of the caller's own: then
// ccache's depend mode can take the include list from the compiler instead
// of running the preprocessor first, which is a third of a cache miss.
// The source, or NULL.
static const char *depend_mode_source(int argc, char **argv)
{
    static const char *const sources[] = {".c", ".cc", ".cpp", ".cxx", ".C"};
    const char *source = NULL;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (starts_with(argv[i], "-M") || strcmp(argv[i], "-E") == 0 ||
            strcmp(argv[i], "-S") == 0 || strcmp(argv[i], "-x") == 0)
            return NULL;
        for (size_t k = 0; k < sizeof sources / sizeof *sources; ++k)
            if (argv[i][0] != '-' && ends_with(argv[i], sources[k])) {
                source = argv[i];
                ++count;
            }
    }
    return count == 1 ? source : NULL;
}

// gcc colours its messages only on a terminal; through our pipe it would
// not, so it is asked to when the terminal would have had them.
static int colour_wanted(char **args)
{
    const char *term = getenv("TERM"), *colours = getenv("GCC_COLORS");
    if (!isatty(2) || !term || strcmp(term, "dumb") == 0 || (colours && !colours[0]))
        return 0;
    for (int i = 0; args[i]; ++i)
        if (starts_with(args[i], "-fdiagnostics-color") ||
            starts_with(args[i], "-fno-diagnostics-color"))
            return 0;
    return 1;
}

// Copies the compiler's messages to our stderr as they come; how many bytes.
static size_t relay(int from)
{
    char buffer[4096];
    size_t total = 0;
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return total;
        total += (size_t)got;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(2, buffer + done, (size_t)(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break; // nobody reads our stderr: the compile goes on
            done += put;
        }
    }
}

static volatile sig_atomic_t ending;
static void remember(int signal) { ending = signal; }

// Runs the compile (through ccache when it is there) with its dependency
// list in a temporary of our own, waits, removes the temporary, and ends as
// the compile ended. A signal that ends the build reaches the compile too
// (same process group); ours waits for it. With a memo, the compiler's
// messages come through a pipe: a compile that printed nothing and
// succeeded is kept in the memo.
static int run_depend_mode(char **args, int n, struct memo *memo)
{
    const char *tmp = getenv("TMPDIR");
    char *deps;
    if (asprintf(&deps, "%s/vornakit-deps.XXXXXX", tmp && tmp[0] == '/' ? tmp : "/tmp") < 0)
        fail("out of memory");
    int fd = mkstemp(deps);
    if (fd < 0)
        return -1; // no temporary: run without depend mode
    close(fd);
    args[n++] = "-MD";
    args[n++] = "-MF";
    args[n++] = deps;
    if (memo && colour_wanted(args))
        args[n++] = "-fdiagnostics-color=always";
    args[n] = NULL;
    if (setenv("CCACHE_DEPEND", "1", 1) != 0)
        fail("out of memory");

    int messages[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (memo && pipe2(messages, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, messages[1], 2);
    } else {
        memo = NULL;
    }

    // Caught, not ignored: the child gets the default action back at exec.
    static const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction catch = {0}, old[4];
    catch.sa_handler = remember;
    sigemptyset(&catch.sa_mask);
    for (int i = 0; i < 4; ++i) {
        sigaction(signals[i], NULL, &old[i]);
        if (old[i].sa_handler != SIG_IGN)
            sigaction(signals[i], &catch, NULL);
    }
    pid_t child;
    int status = 0;
    size_t said = 0;
    if (memo)
        memo_start(memo);
    int spawned = posix_spawn(&child, args[0], &actions, NULL, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (memo) {
        close(messages[1]);
        if (spawned == 0)
            said = relay(messages[0]);
        close(messages[0]);
    }
    if (spawned == 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    if (memo && spawned == 0 && !ending && WIFEXITED(status) && WEXITSTATUS(status) == 0 && said == 0)
        memo_keep(memo, deps);
    unlink(deps);
    free(deps);
    for (int i = 0; i < 4; ++i)
        sigaction(signals[i], &old[i], NULL);
    if (spawned != 0) {
        fprintf(stderr, "%s: cannot run %s: %s\n", tool, args[0], strerror(spawned));
        return 127;
    }
    if (WIFSIGNALED(status) || ending) {
        int signal = WIFSIGNALED(status) ? WTERMSIG(status) : ending;
        sigaction(signal, &(struct sigaction){.sa_handler = SIG_DFL}, NULL);
        raise(signal);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// ccache keeps its cache in the home folder. Without a usable HOME it would
// fall back to a relative path, inside the project: compile without it then.
static int cache_folder_known(void)
{
    static const char *const settings[] = {"CCACHE_DIR", "XDG_CACHE_HOME", "HOME"};
    for (size_t i = 0; i < sizeof settings / sizeof *settings; ++i) {
        const char *dir = getenv(settings[i]);
        if (dir && dir[0] == '/')
            return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    char self[PATH_MAX];
    tool = argv[0] && argv[0][0] ? argv[0] : "gcc";
    find_self(tool, self, sizeof self);
    char *slash = strrchr(self, '/');
    tool = tool_name(slash + 1);
    *slash = '\0'; // self is now our bin folder
    char kit[PATH_MAX];
    if (!kit_folder(self, kit, sizeof kit))
        fail("the path of the kit is too long");

    char *target = lookup(kit, tool);
    if (strcmp(tool, "make") == 0)
        return names_run_make(kit, target, argv);
    if (!runnable(target))
        missing();
    names_preload(kit);

    int compiler = strcmp(tool, "gcc") == 0 || strcmp(tool, "g++") == 0;
    // Static: whatever it points to lives until the process ends, exec or not.
    static char **args;
    int multiboot = 0;
    if (compiler)
        argc = drop_kit_specs(argc, argv, &multiboot);
    args = calloc((size_t)argc + 20, sizeof *args);
    if (!args)
        fail("out of memory");
    int n = 0;
    int caching = 0, cached = 0;
    if (compiler) {
        const char *cache = getenv("VORNAKIT_CCACHE");
        // The one our build found, else Debian's, installed since. Static,
        // like args: main may return instead of exec'ing.
        static char *ccache;
        ccache = lookup(kit, "ccache");
        if (!ccache)
            ccache = "/usr/bin/ccache";
        caching = compile_only(argc, argv) && !(cache && strcmp(cache, "0") == 0) &&
                  cache_folder_known();
        if (caching && runnable(ccache)) {
            args[n++] = ccache;
            cached = 1;
        }
        args[n++] = target;
        n += compiler_options(args + n, kit, argc, argv, multiboot);
    } else {
        args[n++] = target;
        if (strcmp(tool, "ld") == 0)
            n += linker_options(args + n, kit, argc, argv);
    }
    for (int i = 1; i < argc; ++i)
        args[n++] = argv[i];
    if (compiler)
        n += compiler_trailer(args + n, kit, argc, argv);
    else if (strcmp(tool, "ld") == 0)
        n += linker_trailer(args + n, kit, argc, argv);
    args[n] = NULL;
    if (strcmp(tool, "as") == 0)
        return assemble(args, tool);

    const char *source = caching ? depend_mode_source(argc, argv) : NULL;
    if (source) {
        // An unchanged source after the clean-up: its object from the memo,
        // with neither ccache nor the compiler started.
        static struct memo memo;
        struct memo *memoized = NULL;
        if (memo_fits(argc, argv) && memo_open(&memo, args + cached, source)) {
            int used = memo_use(&memo);
            if (used != 0)
                return used > 0 ? 0 : 1;
            memoized = &memo;
        }
        if (cached || memoized) {
            int status = run_depend_mode(args, n, memoized);
            if (status >= 0)
                return status;
            args[n] = NULL;
        }
    }
    execv(args[0], args);
    if (errno == ENOENT)
        missing();
    fprintf(stderr, "%s: cannot run %s: %s\n", tool, args[0], strerror(errno));
    return 127;
}
