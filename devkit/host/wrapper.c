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
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "armlabels.h"
#include "cache_folder.h"
#include "memo.h"
#include "make.h"
#include "names_env.h"
#include "options.h"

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

// Copies the compiler's messages to our stderr as they come, until the
// compiler has ended (its status in *status) and nothing more is ready:
// a process it left behind may hold the pipe open for as long as it lives.
// How many bytes.
static size_t relay(int from, pid_t child, int *status)
{
    char buffer[4096];
    size_t total = 0, after = 0;
    int watch = (int)syscall(SYS_pidfd_open, child, 0), open_pipe = 1, ended = 0;
    fcntl(from, F_SETFL, fcntl(from, F_GETFL) | O_NONBLOCK);
    // What is ready when the compiler ends is its own; a bound on it keeps
    // a chatty leftover from holding us.
    while (open_pipe && after < (1u << 20)) {
        struct pollfd fds[2] = {{.fd = from, .events = POLLIN}, {.fd = ended ? -1 : watch, .events = POLLIN}};
        // Without a process descriptor (an older kernel), a look every 20 ms.
        int ready = poll(fds, 2, ended ? 0 : watch < 0 ? 20 : -1);
        if (ready < 0 && errno != EINTR)
            break;
        if (!ended && (watch < 0 || (ready > 0 && fds[1].revents))) {
            pid_t done = waitpid(child, status, watch < 0 ? WNOHANG : 0);
            ended = done == child || (done < 0 && errno == ECHILD);
        }
        if (ready <= 0 || !fds[0].revents) {
            if (ended && ready >= 0)
                break;
            continue;
        }
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0)
            open_pipe = 0;
        if (got <= 0)
            continue;
        total += (size_t)got;
        if (ended)
            after += (size_t)got;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(2, buffer + done, (size_t)(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break; // nobody reads our stderr: the compile goes on
            done += put;
        }
    }
    while (!ended && waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
    if (watch >= 0)
        close(watch);
    return total;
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

// Runs the compile (through ccache when it is there) with its dependency
// list, and the assembler's, in temporaries of our own, waits for the
// compiler, removes the temporaries, and ends as the compile ended. A signal
// that ends the build reaches the compile too (same process group); ours
// waits for it. With a memo, the compiler's messages come through a pipe: a
// compile that succeeded is kept in the memo when it printed nothing.
static int run_depend_mode(char **args, int n, int cached, struct memo *memo)
{
    char *deps = temporary("deps"), *as_deps = memo ? temporary("as") : NULL;
    if (!deps || (memo && !as_deps)) {
        if (deps)
            unlink(deps);
        free(deps);
        return -1; // no temporary: run without depend mode
    }
    args[n++] = "-MD";
    args[n++] = "-MF";
    args[n++] = deps;
    if (memo) {
        snprintf(memo->as_deps, sizeof memo->as_deps, "%s", as_deps);
        if (asprintf(&args[n++], "-Wa,--MD,%s", as_deps) < 0)
            fail("out of memory");
    }
    args[n] = NULL;
    if (setenv("CCACHE_DEPEND", "1", 1) != 0)
        fail("out of memory");
    // The assembler's list changes nothing in the object: ccache leaves it
    // out of its key.
    const char *ignored = getenv("CCACHE_IGNOREOPTIONS");
    char *ignore;
    if (asprintf(&ignore, "%s%s-Wa,--MD,*", ignored ? ignored : "", ignored && ignored[0] ? " " : "") < 0 ||
        setenv("CCACHE_IGNOREOPTIONS", ignore, 1) != 0)
        fail("out of memory");
    free(ignore);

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
            said = relay(messages[0], child, &status);
        close(messages[0]);
    } else if (spawned == 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (memo && spawned == 0 && !ending) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            memo_keep(memo, deps, args + cached, said > 0);
        else
            memo_drop(memo);
    }
    unlink(deps);
    free(deps);
    if (as_deps) {
        unlink(as_deps);
        free(as_deps);
    }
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

// ccache's setting as ccache reads it: set, and not one of its words for no.
static int ccache_setting(const char *name)
{
    const char *value = getenv(name);
    return value && strcmp(value, "0") != 0 && strcasecmp(value, "false") != 0 &&
           strcasecmp(value, "no") != 0 && strcasecmp(value, "disable") != 0;
}

// The folder ccache and the memo keep their files in, open, and named to
// ccache by its full path; -1 (said once) when it cannot be trusted or made:
// the compile then goes without both, as a build must not fail for a cache.
static int cache_usable(void)
{
    char path[PATH_MAX];
    const char *why = "";
    int fd = cache_folder(path, &why);
    if (fd >= 0 && setenv("CCACHE_DIR", path, 1) == 0)
        return fd;
    if (fd >= 0) {
        close(fd);
        why = strerror(errno);
    }
    if (strstr(why, "HOME") || strstr(why, "CCACHE_DIR"))
        fprintf(stderr, "%s: compiling without the compile cache: %s\n", tool, why);
    else
        fprintf(stderr, "%s: compiling without the compile cache: %s: %s\n", tool, why, path);
    return -1;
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
    int caching = 0, cached = 0, folder = -1;
    const char *source = NULL;
    if (compiler) {
        const char *cache = getenv("VORNAKIT_CCACHE");
        // The one our build found, else Debian's, installed since. Static,
        // like args: main may return instead of exec'ing.
        static char *ccache;
        ccache = lookup(kit, "ccache");
        if (!ccache)
            ccache = "/usr/bin/ccache";
        // The memo and ccache both, or neither: a compile the memo cannot
        // judge is one ccache may answer wrongly.
        caching = compile_only(argc, argv) && !(cache && strcmp(cache, "0") == 0) &&
                  !ccache_setting("CCACHE_DISABLE") && (source = depend_mode_source(argc, argv)) &&
                  memo_fits(argc, argv, source) && (folder = cache_usable()) >= 0;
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
    static struct memo memo;
    if (caching && !memo_open(&memo, args + cached, source, folder)) {
        fprintf(stderr, "%s: compiling without the compile cache: no folder of its own in %s\n", tool,
                getenv("CCACHE_DIR"));
    } else if (caching) {
        // An unchanged source after the clean-up: its object from the memo,
        // with neither ccache nor the compiler started. CCACHE_RECACHE asks
        // for a fresh compile: the memo does not answer either.
        int used = ccache_setting("CCACHE_RECACHE") ? 2 : memo_use(&memo);
        if (used == 1 || used < 0)
            return used > 0 ? 0 : 1;
        // An entry that no longer holds: what changed may be something
        // ccache does not look at (a header that now shadows another, the
        // compiler's parts, a file the assembler read). ccache compiles.
        if (used == 2 && setenv("CCACHE_RECACHE", "1", 1) != 0)
            fail("out of memory");
        int status = run_depend_mode(args, n, cached, &memo);
        if (status >= 0)
            return status;
        args[n] = NULL;
    }
    if (caching) // no memo after all: neither ccache
        args += cached;
    execv(args[0], args);
    if (errno == ENOENT)
        missing();
    fprintf(stderr, "%s: cannot run %s: %s\n", tool, args[0], strerror(errno));
    return 127;
}
