// The programs in drive C's devkitadv/bin: one small program under many names
// (gcc, g++, as, ld, ...). Each runs the Debian cross tool of its name, by the
// full path our build found (lib/toolchain), never through PATH or a shell:
// a project folder on PATH must not be able to stand in for the compiler.
// gcc and g++ add the GBA's CPU, our specs file and include folder, and go
// through ccache for compiles (VORNAKIT_CCACHE=0: off), with the checks of
// compile_cache.c around it.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "armlabels.h"
#include "cache_folder.h"
#include "compile_cache.h"
#include "cxxlib.h"
#include "make.h"
#include "names_env.h"
#include "options.h"
#include "text.h"
#include "toolchain.h"

extern char **environ;

#define PACKAGES "apt-get install gcc-arm-none-eabi libnewlib-arm-none-eabi"

static const char *tool;

static void fail(const char *what)
{
    fprintf(stderr, "%s: %s\n", tool, what);
    exit(127);
}

// What failed, on which file, and the system's reason.
static void fail_on(const char *what, const char *file)
{
    fprintf(stderr, "%s: %s %s: %s\n", tool, what, file, strerror(errno));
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
    if (toolchain_read(kit))
        return toolchain_find(kit, name);
    if (errno == ENOENT)
        return NULL; // no cross toolchain when drive C was built
    char file[PATH_MAX];
    snprintf(file, sizeof file, "%s/lib/toolchain", kit);
    fail_on("cannot read", file);
    return NULL;
}

static int runnable(const char *path)
{
    struct stat status;
    return path && stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, X_OK) == 0;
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

// gcc's messages stay plain text, as the old kit's compiler wrote them: the
// colour the build's compile stage set shows. A project's own choice wins.
static int plain_messages(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (starts_with(argv[i], "-fdiagnostics-color") ||
            starts_with(argv[i], "-fno-diagnostics-color"))
            return 0;
    return 1;
}

static volatile sig_atomic_t ending;
static void remember(int signal) { ending = signal; }

// A temporary of our own for a list the compiler writes; NULL when none
// can be made.
static char *temporary(const char *kind)
{
    const char *tmp = getenv("TMPDIR");
    char *path;
    // Not a folder with a comma: the assembler's list is named in -Wa,...
    if (!tmp || tmp[0] != '/' || strchr(tmp, ','))
        tmp = "/tmp";
    if (asprintf(&path, "%s/vornakit-%s.XXXXXX", tmp, kind) < 0)
        fail("out of memory");
    int fd = mkstemp(path);
    if (fd < 0) {
        free(path);
        return NULL;
    }
    close(fd);
    return path;
}

// Runs `args` (stderr into `messages`, emptied first) and waits for it.
// vfork and exec rather than posix_spawn, which asks and resets every one
// of the 64 signals in the child first: that is a third of the system
// calls of a cache hit. exec itself gives our own handlers (remember) back
// their default and leaves ignored signals ignored, as posix_spawn does;
// until then a signal only sets `ending`, which the build's end needs too.
static int run_once(char **args, int messages, int *status)
{
    if (messages >= 0) {
        ftruncate(messages, 0);
        lseek(messages, 0, SEEK_SET);
    }
    static volatile int failed; // written by the child, which shares our memory
    failed = 0;
    pid_t child = vfork();
    if (child == 0) {
        if (messages < 0 || dup2(messages, 2) == 2)
            execve(args[0], args, environ);
        failed = errno;
        _exit(127);
    }
    if (child < 0)
        return errno;
    while (waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
    return failed;
}

// What the last run said, to our stderr.
static void say(int messages)
{
    char buffer[4096];
    ssize_t got;
    if (messages < 0 || lseek(messages, 0, SEEK_SET) != 0)
        return;
    while ((got = read(messages, buffer, sizeof buffer)) > 0)
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(2, buffer + done, (size_t)(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return; // nobody reads our stderr
            done += put;
        }
}

// Runs the compile through ccache (args[0]) in its depend mode, the
// dependency list in a temporary of our own, and judges the answer: a
// compile in which something it read changed, or whose answer a header
// that appeared since may have changed, runs again and is stored over
// (CCACHE_RECACHE); one ccache cannot answer soundly runs again without it.
// Only the last run's messages show. A signal that ends the build reaches
// the compile too (same process group); ours waits for it. -1: no
// temporary could be made (the caller runs the compiler alone).
static int run_cached(char **args, int n, const char *kit)
{
    char *deps = temporary("deps");
    if (!deps)
        return -1;
    args[n++] = "-MD";
    args[n++] = "-MF";
    args[n++] = deps;
    args[n] = NULL;
    if (setenv("CCACHE_DEPEND", "1", 1) != 0)
        fail("out of memory");
    // In a file, not a pipe: a process the compiler leaves running cannot
    // hold us, and a compile run again does not say its messages twice.
    int messages = memfd_create("gcc-messages", MFD_CLOEXEC);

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
    int status = 0, spawned = 0;
    char **run = args;
    for (int round = 0;; ++round) {
        struct timespec started;
        clock_gettime(CLOCK_REALTIME_COARSE, &started);
        spawned = run_once(run, messages, &status);
        if (spawned != 0 || ending || run != args || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            break;
        enum cache_verdict verdict = cache_judge(args + 1, deps, &started, kit);
        if (verdict == CACHE_HOLDS)
            break;
        // Files that keep changing under the compile: it goes past ccache.
        if (verdict == CACHE_RECACHE && round < 3) {
            if (setenv("CCACHE_RECACHE", "1", 1) != 0)
                fail("out of memory");
        } else {
            run = args + 1;
        }
    }
    say(messages);
    if (messages >= 0)
        close(messages);
    unlink(deps);
    free(deps);
    for (int i = 0; i < 4; ++i)
        sigaction(signals[i], &old[i], NULL);
    if (spawned != 0) {
        fprintf(stderr, "%s: cannot run %s: %s\n", tool, run[0], strerror(spawned));
        return 127;
    }
    if (WIFSIGNALED(status) || ending) {
        int signal = WIFSIGNALED(status) ? WTERMSIG(status) : ending;
        sigaction(signal, &(struct sigaction){.sa_handler = SIG_DFL}, NULL);
        raise(signal);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// ccache's setting as ccache reads it: set, and not one of its words for no.
static int ccache_setting(const char *name)
{
    const char *value = getenv(name);
    return value && strcmp(value, "0") != 0 && !same_ignoring_case(value, "false") &&
           !same_ignoring_case(value, "no") && !same_ignoring_case(value, "disable");
}

// The folder ccache keeps its files in, named to ccache by its full path;
// 0 (said once) when it cannot be trusted or made: the compile then goes
// without it, as a build must not fail for a cache.
static int cache_usable(void)
{
    char path[PATH_MAX];
    const char *why = "";
    int fd = cache_folder(path, &why);
    if (fd >= 0 && setenv("CCACHE_DIR", path, 1) == 0) {
        close(fd);
        return 1;
    }
    if (fd >= 0) {
        close(fd);
        why = strerror(errno);
    }
    if (strstr(why, "HOME") || strstr(why, "CCACHE_DIR"))
        fprintf(stderr, "%s: compiling without the compile cache: %s\n", tool, why);
    else
        fprintf(stderr, "%s: compiling without the compile cache: %s: %s\n", tool, why, path);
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
        return make_run(kit, self, target, argv);
    if (!runnable(target))
        missing();
    // Our own path is the kernel's, links resolved: the kit's real path
    // is its folder's, without asking the system again.
    char real[PATH_MAX];
    snprintf(real, sizeof real, "%s", self);
    for (const char *up = strstr(kit + strlen(self), "/.."); up; up = strstr(up + 3, "/..")) {
        char *last = strrchr(real, '/');
        if (last)
            last[last == real] = '\0'; // "/bin/.." is "/"
    }
    names_preload_real(real);

    int compiler = strcmp(tool, "gcc") == 0 || strcmp(tool, "g++") == 0;
    // Static: whatever it points to lives until the process ends, exec or not.
    static char **args;
    int multiboot = 0;
    if (compiler)
        argc = drop_kit_specs(argc, argv, &multiboot);
    // Room for our options, CPATH's folders and the dependency list's.
    args = calloc((size_t)argc + 100, sizeof *args);
    if (!args)
        fail("out of memory");
    int n = 0;
    int caching = 0;
    const char *source = NULL;
    if (compiler) {
        const char *cache = getenv("VORNAKIT_CCACHE");
        // The one our build found, else Debian's, installed since. Static,
        // like args: main may return instead of exec'ing.
        static char *ccache;
        ccache = lookup(kit, "ccache");
        if (!ccache)
            ccache = "/usr/bin/ccache";
        const char *check = NULL;
        caching = compile_only(argc, argv) && !(cache && strcmp(cache, "0") == 0) &&
                  !ccache_setting("CCACHE_DISABLE") && runnable(ccache) &&
                  (source = depend_mode_source(argc, argv)) && cache_fits(argc, argv, source) &&
                  (check = cache_compiler_check(kit, target)) && cache_usable();
        if (caching && setenv("CCACHE_COMPILERCHECK", check, 1) != 0)
            fail("out of memory");
        if (caching)
            args[n++] = ccache;
        args[n++] = target;
        n += compiler_options(args + n, kit, argc, argv, multiboot);
    } else {
        args[n++] = target;
        if (strcmp(tool, "ld") == 0)
            n += linker_options(args + n, kit, argc, argv);
        else if (strcmp(tool, "as") == 0)
            n += assembler_options(args + n, argc, argv);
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

    if (compiler && plain_messages(argc, argv)) {
        args[n++] = "-fdiagnostics-color=never";
        args[n] = NULL;
    }
    if (caching) {
        int more = cache_include_variables(args, n, strcmp(tool, "gcc") == 0 && ends_with(source, ".c"));
        int status = more < 0 ? -1 : run_cached(args, more, kit);
        if (status >= 0)
            return status;
        args[more < 0 ? n : more] = NULL;
        ++args; // the compiler alone
    }
    if ((compiler || strcmp(tool, "ld") == 0) && asks_cxx_library(tool, argc, argv))
        return link_naming_package(args, tool, lookup(kit, "gcc"));
    execv(args[0], args);
    if (errno == ENOENT)
        missing();
    fprintf(stderr, "%s: cannot run %s: %s\n", tool, args[0], strerror(errno));
    return 127;
}
