#define _GNU_SOURCE
#include "memo.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blake2s.h"
#include "names_env.h"

#define MAGIC "vornakit compile memo 1\n"
#define LARGEST (64u << 20) // no source, header or object of a GBA game comes near
#define DAY (24 * 60 * 60)
#define KEPT_FOR (30 * DAY)  // an entry no compile used for this long goes

static int starts_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

int memo_fits(int argc, char **argv)
{
    // Options that write files beside the object, read inputs missing from
    // the dependency list, choose other compiler parts, or print on stdout.
    static const char *const prefixes[] = {
        "@", "-save-temps", "-fdump-", "-ftest-coverage", "--coverage", "-fprofile-",
        "-fauto-profile", "-fbranch-probabilities", "-fstack-usage", "-fcallgraph-info",
        "-gsplit-dwarf", "-Wa,", "-Xassembler", "-Wp,", "-Xpreprocessor", "-fplugin", "-aux-info",
        "-fopt-info", "-fdiagnostics-format", "-fcompare-debug", "-fsanitize", "-B", "-wrapper",
        "-###", "--help", "--version", "--target-help", "-print-", "-dumpversion", "-dumpmachine",
        "-dumpspecs", "-dumpfullversion"};
    static const char *const whole[] = {"-", "-v", "-Q", "-o-", "-pipe-"};
    for (int i = 1; i < argc; ++i) {
        for (size_t k = 0; k < sizeof prefixes / sizeof *prefixes; ++k)
            if (starts_with(argv[i], prefixes[k]))
                return 0;
        for (size_t k = 0; k < sizeof whole / sizeof *whole; ++k)
            if (strcmp(argv[i], whole[k]) == 0)
                return 0;
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc && strcmp(argv[i + 1], "-") == 0)
            return 0;
    }
    // The compiler writes its own dependency files when these are set.
    return !getenv("DEPENDENCIES_OUTPUT") && !getenv("SUNPRO_DEPENDENCIES");
}

// A regular file read whole into *data (malloc'd); 0 on any failure.
static int slurp(const char *path, unsigned char **data, size_t *size, struct stat *status)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char *buffer = NULL;
    size_t done = 0;
    if (fstat(fd, status) != 0 || !S_ISREG(status->st_mode) || (size_t)status->st_size > LARGEST ||
        !(buffer = malloc((size_t)status->st_size + 1)))
        goto fail;
    while (done < (size_t)status->st_size) {
        ssize_t got = read(fd, buffer + done, (size_t)status->st_size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            goto fail;
        done += (size_t)got;
    }
    close(fd);
    *data = buffer;
    *size = done;
    return 1;
fail:
    free(buffer);
    close(fd);
    return 0;
}

static void to_hex(const unsigned char digest[BLAKE2S_SIZE], char hex[2 * BLAKE2S_SIZE + 1])
{
    for (int i = 0; i < BLAKE2S_SIZE; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
}

// Fingerprint of a file's bytes as hex; 0 if it cannot be read.
static int fingerprint(const char *path, char hex[2 * BLAKE2S_SIZE + 1], struct stat *status,
                       int *dated)
{
    unsigned char *data;
    size_t size;
    // The file drive C's tools read for a name as Windows would find it.
    if (!slurp(names_found(path), &data, &size, status))
        return 0;
    struct blake2s state;
    unsigned char digest[BLAKE2S_SIZE];
    blake2s_begin(&state);
    blake2s_add(&state, data, size);
    blake2s_end(&state, digest);
    to_hex(digest, hex);
    // The compiler puts the build's date and time there: never the same object twice.
    if (dated)
        *dated = memmem(data, size, "__DATE__", 8) || memmem(data, size, "__TIME__", 8) ||
                 memmem(data, size, "__TIMESTAMP__", 13);
    free(data);
    return 1;
}

static void add_text(struct blake2s *state, const char *text)
{
    blake2s_add(state, text, strlen(text) + 1);
}

// Where the memo lives: beside ccache's cache when CCACHE_DIR names it, else
// in the user's cache folder. Never relative, so never in a project.
static int memo_folder(char *folder, size_t size)
{
    const char *ccache = getenv("CCACHE_DIR"), *xdg = getenv("XDG_CACHE_HOME"),
               *home = getenv("HOME");
    char parent[PATH_MAX];
    if (ccache && ccache[0] == '/')
        snprintf(parent, sizeof parent, "%s", ccache);
    else if (xdg && xdg[0] == '/')
        snprintf(parent, sizeof parent, "%s", xdg);
    else if (home && home[0] == '/')
        snprintf(parent, sizeof parent, "%s/.cache", home);
    else
        return 0;
    if ((size_t)snprintf(folder, size, "%s/vornakit", parent) >= size)
        return 0;
    if (mkdir(folder, 0777) == 0 || errno == EEXIST)
        return 1;
    return errno == ENOENT && mkdir(parent, 0777) == 0 && mkdir(folder, 0777) == 0;
}

// gcc -c dir/x.c writes x.o in the current folder unless -o says otherwise.
static int output_of(char *const *args, const char *source, char *output, size_t size)
{
    const char *named = NULL;
    for (int i = 1; args[i]; ++i) {
        if (strcmp(args[i], "-o") == 0 && args[i + 1])
            named = args[++i];
        else if (starts_with(args[i], "-o") && args[i][2])
            named = args[i] + 2;
    }
    if (named)
        return (size_t)snprintf(output, size, "%s", named) < size;
    const char *base = strrchr(source, '/');
    base = base ? base + 1 : source;
    const char *dot = strrchr(base, '.');
    int stem = dot && dot != base ? (int)(dot - base) : (int)strlen(base);
    return (size_t)snprintf(output, size, "%.*s.o", stem, base) < size;
}

int memo_open(struct memo *memo, char *const *args, const char *source)
{
    static const char *const environment[] = {
        "GCC_EXEC_PREFIX", "COMPILER_PATH", "CPATH",  "C_INCLUDE_PATH", "CPLUS_INCLUDE_PATH",
        "OBJC_INCLUDE_PATH", "SOURCE_DATE_EPOCH", "GCC_COMPARE_DEBUG", "LANG", "LC_ALL",
        "LC_CTYPE", "LC_MESSAGES"};
    char folder[PATH_MAX], cwd[PATH_MAX];
    struct stat compiler;
    if (!output_of(args, source, memo->output, sizeof memo->output) || !getcwd(cwd, sizeof cwd) ||
        stat(args[0], &compiler) != 0 || !memo_folder(folder, sizeof folder))
        return 0;

    // The key: everything but the files the compiler reads, which the memo
    // itself lists. The compiler counts as unchanged while its size and
    // time are, as ccache judges it by default.
    struct blake2s state;
    blake2s_begin(&state);
    add_text(&state, MAGIC);
    add_text(&state, cwd);
    long long stamp[3] = {(long long)compiler.st_size, (long long)compiler.st_mtim.tv_sec,
                          (long long)compiler.st_mtim.tv_nsec};
    blake2s_add(&state, stamp, sizeof stamp);
    for (int i = 0; args[i]; ++i) {
        add_text(&state, args[i]);
        if (starts_with(args[i], "-specs=")) {
            char hex[2 * BLAKE2S_SIZE + 1];
            struct stat status;
            if (!fingerprint(args[i] + 7, hex, &status, NULL))
                return 0;
            add_text(&state, hex);
        }
    }
    for (size_t i = 0; i < sizeof environment / sizeof *environment; ++i) {
        const char *value = getenv(environment[i]);
        add_text(&state, environment[i]);
        add_text(&state, value ? value : "\x01(unset)");
    }
    unsigned char digest[BLAKE2S_SIZE];
    char hex[2 * BLAKE2S_SIZE + 1];
    blake2s_end(&state, digest);
    to_hex(digest, hex);
    return (size_t)snprintf(memo->entry, sizeof memo->entry, "%s/%s", folder, hex) <
           sizeof memo->entry;
}

// Writes `size` bytes to a new temporary beside `path` and renames it over
// `path`, with ending signals held, so there is never half a file there.
static int replace(const char *path, const void *head, size_t head_size, const void *body,
                   size_t body_size, mode_t mode)
{
    char temp[PATH_MAX + 8];
    if ((size_t)snprintf(temp, sizeof temp, "%s.XXXXXX", path) >= sizeof temp) {
        errno = ENAMETOOLONG;
        return 0;
    }
    sigset_t ending, old;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGQUIT);
    sigprocmask(SIG_BLOCK, &ending, &old);
    int fd = mkstemp(temp), saved = 0, ok = fd >= 0;
    if (ok) {
        const unsigned char *parts[2] = {head, body};
        size_t sizes[2] = {head_size, body_size};
        for (int p = 0; ok && p < 2; ++p)
            for (size_t done = 0; ok && done < sizes[p];) {
                ssize_t put = write(fd, parts[p] + done, sizes[p] - done);
                if (put < 0 && errno == EINTR)
                    continue;
                ok = put > 0;
                if (put == 0)
                    errno = ENOSPC;
                done += ok ? (size_t)put : 0;
            }
        ok = ok && fchmod(fd, mode) == 0;
        saved = errno;
        ok = close(fd) == 0 && ok;
        ok = ok && rename(temp, path) == 0;
        if (!ok) {
            saved = saved ? saved : errno;
            unlink(temp);
        }
    } else {
        saved = errno;
    }
    sigprocmask(SIG_SETMASK, &old, NULL);
    errno = saved;
    return ok;
}

// What the compiler's own open(..., 0666) would have given.
static mode_t creation_mode(void)
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int memo_use(const struct memo *memo)
{
    unsigned char *data;
    size_t size;
    struct stat status;
    if (!slurp(memo->entry, &data, &size, &status))
        return 0;
    data[size] = '\0';
    int result = 0;
    char *at = (char *)data, *end = at + size;
    if (!starts_with(at, MAGIC))
        goto done;
    at += strlen(MAGIC);
    char *next;
    unsigned long count = strtoul(at, &next, 10);
    if (next == at || *next != '\n')
        goto done;
    at = next + 1;
    for (unsigned long i = 0; i < count; ++i) {
        char *line_end = memchr(at, '\n', (size_t)(end - at));
        if (!line_end || line_end - at < 2 * BLAKE2S_SIZE + 2 || at[2 * BLAKE2S_SIZE] != ' ')
            goto done;
        *line_end = '\0';
        char hex[2 * BLAKE2S_SIZE + 1];
        struct stat file;
        if (!fingerprint(at + 2 * BLAKE2S_SIZE + 1, hex, &file, NULL) ||
            memcmp(hex, at, 2 * BLAKE2S_SIZE) != 0)
            goto done; // changed or gone: compile
        at = line_end + 1;
    }
    unsigned long long object_size = strtoull(at, &next, 10);
    if (next == at || *next != '\n' || object_size != (unsigned long long)(end - next - 1))
        goto done;
    if (replace(memo->output, next + 1, (size_t)object_size, NULL, 0, creation_mode())) {
        result = 1;
        utimensat(AT_FDCWD, memo->entry, NULL, 0); // used: kept for another KEPT_FOR
    } else {
        fprintf(stderr, "gcc: cannot write %s: %s\n", memo->output, strerror(errno));
        result = -1;
    }
done:
    free(data);
    return result;
}

void memo_start(struct memo *memo)
{
    // The clock the kernel stamps files with: a file stamped at or after
    // this may have changed while the compiler read it.
    clock_gettime(CLOCK_REALTIME_COARSE, &memo->started);
}

static int too_new(const struct timespec *stamp, const struct timespec *started)
{
    // A stamp in whole milliseconds comes from a file system that rounds
    // (FAT keeps two seconds): there, a change in the last two seconds
    // may carry a stamp from before the compile began.
    if (stamp->tv_nsec % 1000000 == 0)
        return stamp->tv_sec + 2 >= started->tv_sec;
    return stamp->tv_sec > started->tv_sec ||
           (stamp->tv_sec == started->tv_sec && stamp->tv_nsec >= started->tv_nsec);
}

// The next name in a make rule as gcc writes it, unescaped into `name`:
// "\\ " is a blank, "$$" a dollar, backslash-newline continues the line.
// 0 at the end of the rule.
static int next_name(const char **cursor, char *name)
{
    const char *in = *cursor;
    while (*in == ' ' || *in == '\t' || (in[0] == '\\' && in[1] == '\n'))
        in += in[0] == '\\' ? 2 : 1;
    if (*in == '\0' || *in == '\n')
        return 0;
    while (*in && *in != ' ' && *in != '\t' && *in != '\n' && !(in[0] == '\\' && in[1] == '\n')) {
        if ((in[0] == '\\' && (in[1] == ' ' || in[1] == '#')) || (in[0] == '$' && in[1] == '$'))
            ++in;
        *name++ = *in++;
    }
    *name = '\0';
    *cursor = in;
    return 1;
}

// Once a day at most, a store sweeps the memo folder: entries no compile
// used for KEPT_FOR, and temporaries a killed compile left. Losing an
// entry only costs one compile through ccache.
static void prune(const char *entry)
{
    char folder[PATH_MAX], mark[PATH_MAX + 16];
    snprintf(folder, sizeof folder, "%s", entry);
    char *slash = strrchr(folder, '/');
    if (!slash)
        return;
    *slash = '\0';
    snprintf(mark, sizeof mark, "%s/.swept", folder);
    struct stat status;
    time_t now = time(NULL);
    if (stat(mark, &status) == 0 && status.st_mtime > now - DAY)
        return;
    int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    futimens(fd, NULL);
    close(fd);
    DIR *dir = opendir(folder);
    if (!dir)
        return;
    for (struct dirent *item; (item = readdir(dir));) {
        const char *name = item->d_name;
        if (name[0] == '.' || fstatat(dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        int whole = strlen(name) == 2 * BLAKE2S_SIZE; // else a temporary
        if (status.st_mtime < now - (whole ? KEPT_FOR : DAY))
            unlinkat(dirfd(dir), name, 0);
    }
    closedir(dir);
}

void memo_keep(const struct memo *memo, const char *depfile)
{
    unsigned char *rule = NULL, *object = NULL;
    char *list = NULL, *name = NULL;
    size_t rule_size, object_size, list_size = 0;
    struct stat status;
    if (!slurp(depfile, &rule, &rule_size, &status))
        return;
    rule[rule_size] = '\0';
    // "x.o: x.c a.h ...": the object's name may hold blanks, never ": ".
    const char *cursor = strstr((char *)rule, ": ");
    if (!cursor)
        cursor = strstr((char *)rule, ":\n");
    if (!cursor || !(name = malloc(rule_size + 1)))
        goto done;
    ++cursor;
    FILE *lines = open_memstream(&list, &list_size);
    if (!lines)
        goto done;
    unsigned long count = 0;
    int fit = 1;
    while (fit && next_name(&cursor, name)) {
        char hex[2 * BLAKE2S_SIZE + 1];
        int dated = 0;
        fit = !strchr(name, '\n') && fingerprint(name, hex, &status, &dated) && !dated &&
              !too_new(&status.st_mtim, &memo->started) && !too_new(&status.st_ctim, &memo->started);
        if (fit)
            fprintf(lines, "%s %s\n", hex, name);
        ++count;
    }
    if (fclose(lines) != 0 || !fit || count == 0 || !slurp(memo->output, &object, &object_size, &status))
        goto done;
    char *head;
    int head_size = asprintf(&head, MAGIC "%lu\n%s%zu\n", count, list, object_size);
    if (head_size < 0)
        goto done;
    // Kept or not, the build goes on: the memo only saves time.
    replace(memo->entry, head, (size_t)head_size, object, object_size, creation_mode());
    free(head);
    prune(memo->entry);
done:
    free(name);
    free(list);
    free(object);
    free(rule);
}
