#define _GNU_SOURCE
#include "memo.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "blake2s.h"
#include "cache_folder.h"
#include "names_env.h"

extern char **environ;

#define MAGIC "vornakit compile memo 2\n"
#define AFRESH MAGIC "afresh\n" // the next compile of this command runs, past ccache too
#define LARGEST (64u << 20) // no source, header or object of a GBA game comes near
#define DAY (24 * 60 * 60)
#define KEPT_FOR (30 * DAY) // an entry no compile used for this long goes
#define HEX (2 * BLAKE2S_SIZE)

static int starts_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// gcc -c dir/x.c writes x.o in the current folder unless -o says otherwise.
static int output_of(char *const *args, const char *source, char *output, size_t size)
{
    const char *named = NULL;
    for (int i = 1; args[i]; ++i) {
        if ((strcmp(args[i], "-o") == 0 || strcmp(args[i], "--output") == 0) && args[i + 1])
            named = args[++i];
        else if (starts_with(args[i], "--output="))
            named = args[i] + 9;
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

int memo_fits(int argc, char **argv, const char *source)
{
    // Options that write files beside the object, read inputs missing from
    // the dependency list, choose other compiler parts or include folders by
    // prefix, or print on stdout. Every "--" option but --param goes too:
    // gcc takes any unambiguous shortening of its long ones (--outp=x.o).
    static const char *const prefixes[] = {
        "@", "-save-temps", "-fdump-", "-ftest-coverage", "-fprofile-", "-fauto-profile",
        "-fbranch-probabilities", "-fstack-usage", "-fcallgraph-info", "-gsplit-dwarf", "-Wa,",
        "-Xassembler", "-Wp,", "-Xpreprocessor", "-fplugin", "-aux-info", "-fopt-info",
        "-fdiagnostics-format", "-fcompare-debug", "-fsanitize", "-B", "-wrapper", "-###",
        "-print-", "-dump", "-iprefix", "-iwithprefix", "-imultilib", "-I-", "-fsyntax-only",
        "-fpch-", "-fpreprocessed", "-fdirectives-only", "-M", "-E", "-S", "-x"};
    static const char *const whole[] = {"-", "-v", "-Q", "-o-", "-pipe-"};
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (starts_with(arg, "--") && strcmp(arg, "--param") != 0 && !starts_with(arg, "--param="))
            return 0;
        // The clock, put in by a macro on the command line.
        if (strstr(arg, "__DATE__") || strstr(arg, "__TIME__") || strstr(arg, "__TIMESTAMP__"))
            return 0;
        for (size_t k = 0; k < sizeof prefixes / sizeof *prefixes; ++k)
            if (starts_with(arg, prefixes[k]))
                return 0;
        for (size_t k = 0; k < sizeof whole / sizeof *whole; ++k)
            if (strcmp(arg, whole[k]) == 0)
                return 0;
        if (strcmp(arg, "-o") == 0 && i + 1 < argc && strcmp(argv[i + 1], "-") == 0)
            return 0;
    }
    // The compiler writes its own dependency files when these are set.
    if (getenv("DEPENDENCIES_OUTPUT") || getenv("SUNPRO_DEPENDENCIES"))
        return 0;
    // gcc writes through a link or into a device: a copy could not.
    char output[PATH_MAX];
    struct stat status;
    if (!output_of(argv, source, output, sizeof output))
        return 0;
    return lstat(output, &status) != 0 ? errno == ENOENT : S_ISREG(status.st_mode);
}

// Every name the compiler's lists hold is looked at through here: the name
// the compiler's own open() found for it.
static const char *as_found(const char *name)
{
    // Drive C's tools find a name missing as written as Windows would.
    return names_found(name);
}

// Opens a file the compiler listed: regular files only (opening a device
// can act on it, a FIFO would block). -1 otherwise.
static int open_listed(const char *name)
{
    const char *path = as_found(name);
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Whether a name the compiler could have found is still not there.
static int missing(const char *name)
{
    struct stat status;
    return lstat(as_found(name), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A regular file read whole into *data (malloc'd, one byte more); 0 on any failure.
static int slurp(int fd, unsigned char **data, size_t *size, struct stat *status)
{
    unsigned char *buffer = NULL;
    size_t done = 0;
    if (fd < 0)
        return 0;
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

static void to_hex(const unsigned char digest[BLAKE2S_SIZE], char hex[HEX + 1])
{
    for (int i = 0; i < BLAKE2S_SIZE; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
}

static void digest_hex(const void *data, size_t size, char hex[HEX + 1])
{
    struct blake2s state;
    unsigned char digest[BLAKE2S_SIZE];
    blake2s_begin(&state);
    blake2s_add(&state, data, size);
    blake2s_end(&state, digest);
    to_hex(digest, hex);
}

// What a file's text says about the compile that read it.
enum { PLAIN = 0, DATED = 1, UNKNOWABLE_INPUTS = 2 };

static int has(const unsigned char *data, size_t size, const char *text)
{
    return memmem(data, size, text, strlen(text)) != NULL;
}

static int word_at(const unsigned char *at, const unsigned char *end, const char *word)
{
    size_t length = strlen(word);
    return (size_t)(end - at) >= length && memcmp(at, word, length) == 0 &&
           ((size_t)(end - at) == length || !(at[length] == '_' || (unsigned)((at[length] | 0x20) - 'a') < 26u ||
                                             (unsigned)(at[length] - '0') < 10u));
}

static const unsigned char *blanks(const unsigned char *at, const unsigned char *end)
{
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    return at;
}

// The start of the line `at` is on.
static const unsigned char *line_of(const unsigned char *data, const unsigned char *at)
{
    while (at > data && at[-1] != '\n')
        --at;
    return at;
}

// Whether a directive line is "#pragma once", or the line at `use` tests
// __has_include rather than only asking whether it exists or defining it.
static int pragma_once(const unsigned char *line, const unsigned char *end)
{
    line = blanks(line, end);
    if (line == end || *line != '#')
        return 0;
    line = blanks(line + 1, end);
    if (!word_at(line, end, "pragma"))
        return 0;
    return word_at(blanks(line + 6, end), end, "once");
}

static int tests_has_include(const unsigned char *line, const unsigned char *use,
                             const unsigned char *end)
{
    const unsigned char *at = blanks(line, end);
    if (at < end && *at == '#') {
        at = blanks(at + 1, end);
        static const char *const asks[] = {"ifdef", "ifndef", "define", "undef"};
        for (size_t k = 0; k < sizeof asks / sizeof *asks; ++k)
            if (word_at(at, end, asks[k]) && blanks(at + strlen(asks[k]), end) == use)
                return 0;
    }
    // defined(__has_include) and defined __has_include ask whether it exists.
    const unsigned char *back = use;
    while (back > line && (back[-1] == ' ' || back[-1] == '\t' || back[-1] == '('))
        --back;
    return !(back - line >= 7 && memcmp(back - 7, "defined", 7) == 0);
}

static int judge(const unsigned char *data, size_t size)
{
    const unsigned char *end = data + size;
    int verdict = PLAIN;
    // The build's date and time, also when pasted together from pieces.
    if (has(data, size, "__DATE__") || has(data, size, "__TIME__") || has(data, size, "__TIMESTAMP__") ||
        (has(data, size, "##") && (has(data, size, "TIME") || has(data, size, "DATE"))))
        verdict |= DATED;
    // Files the compiler looks for but never lists: the one __has_include
    // tests, a second copy of a "#pragma once" header gcc skips by its stamp.
    for (const unsigned char *at = data; (at = memmem(at, (size_t)(end - at), "__has_include", 13));
         at += 13)
        if (tests_has_include(line_of(data, at), at, end))
            return verdict | UNKNOWABLE_INPUTS;
    for (const unsigned char *at = data; (at = memmem(at, (size_t)(end - at), "once", 4)); at += 4)
        if (pragma_once(line_of(data, at), end) || (has(data, size, "_Pragma") && at > data && at[-1] == '"'))
            return verdict | UNKNOWABLE_INPUTS;
    return verdict;
}

// Fingerprint of a listed file's bytes as hex; 0 if it cannot be read.
static int fingerprint(const char *name, char hex[HEX + 1], struct stat *status, int *verdict)
{
    unsigned char *data;
    size_t size;
    if (!slurp(open_listed(name), &data, &size, status))
        return 0;
    digest_hex(data, size, hex);
    if (verdict)
        *verdict = judge(data, size);
    free(data);
    return 1;
}

static void add_text(struct blake2s *state, const char *text)
{
    blake2s_add(state, text, strlen(text) + 1);
}

int memo_open(struct memo *memo, char *const *args, const char *source, int cache)
{
    static const char *const environment[] = {
        "GCC_EXEC_PREFIX", "COMPILER_PATH", "LIBRARY_PATH", "CPATH", "C_INCLUDE_PATH",
        "CPLUS_INCLUDE_PATH", "OBJC_INCLUDE_PATH", "SOURCE_DATE_EPOCH", "GCC_COMPARE_DEBUG",
        "LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "GCC_ROOT", "LD_PRELOAD", "LD_LIBRARY_PATH",
        "VORNAKIT_NAMES"};
    char cwd[PATH_MAX];
    memo->folder = -1;
    memo->as_deps[0] = '\0';
    if (!output_of(args, source, memo->output, sizeof memo->output) || !getcwd(cwd, sizeof cwd))
        return 0;
    // Inside one of ccache's own folders, so `ccache -C` clears it too.
    int shard = own_subfolder(cache, "0");
    if (shard < 0)
        return 0;
    memo->folder = own_subfolder(shard, "vornakit");
    close(shard);
    if (memo->folder < 0)
        return 0;

    // The key: the command, where it runs, and what steers gcc from the
    // environment. The files it reads, the compiler's parts included, the
    // entry lists itself. -g writes the folder as $PWD names it.
    const char *pwd = getenv("PWD");
    struct blake2s state;
    blake2s_begin(&state);
    add_text(&state, MAGIC);
    add_text(&state, cwd);
    add_text(&state, pwd ? pwd : "\x01(unset)");
    for (int i = 0; args[i]; ++i)
        add_text(&state, args[i]);
    add_text(&state, "\x01(end)");
    for (size_t i = 0; i < sizeof environment / sizeof *environment; ++i) {
        const char *value = getenv(environment[i]);
        add_text(&state, environment[i]);
        add_text(&state, value ? value : "\x01(unset)");
    }
    unsigned char digest[BLAKE2S_SIZE];
    blake2s_end(&state, digest);
    to_hex(digest, memo->entry);
    return 1;
}

// Writes the two parts to a new file in the folder `dir` (or beside `path`
// when dir is AT_FDCWD) and renames it over `path`, with ending signals held,
// so there is never half a file there.
static int replace(int dir, const char *path, const void *head, size_t head_size, const void *body,
                   size_t body_size, mode_t mode)
{
    char temp[PATH_MAX + 16];
    sigset_t ending, old;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGQUIT);
    sigprocmask(SIG_BLOCK, &ending, &old);
    int fd = -1, saved = 0, ok;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned tag = (unsigned)(now.tv_nsec ^ (getpid() << 12) ^ (tries * 7919)) % 0x1000000;
        if ((size_t)snprintf(temp, sizeof temp, "%s.%06x", path, tag) >= sizeof temp) {
            errno = ENAMETOOLONG;
            break;
        }
        fd = openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    ok = fd >= 0;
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
        ok = ok && renameat(dir, temp, dir, path) == 0;
        if (!ok) {
            saved = saved ? saved : errno;
            unlinkat(dir, temp, 0);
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

// A compiler part as its stamps say: replaced, even with the same size and
// modification time, it has another inode or change time.
static void stamp_of(const struct stat *s, char *text, size_t size)
{
    snprintf(text, size, "%llu %llu %lld %lld.%09ld %lld.%09ld", (unsigned long long)s->st_dev,
             (unsigned long long)s->st_ino, (long long)s->st_size, (long long)s->st_mtim.tv_sec,
             s->st_mtim.tv_nsec, (long long)s->st_ctim.tv_sec, s->st_ctim.tv_nsec);
}

// One line of an entry still holds: "F hex name" a file's bytes, "S stamp|name"
// a compiler part, "N name" a name that must still not exist.
static int holds(char *line)
{
    char hex[HEX + 1], text[128];
    struct stat status;
    switch (line[0]) {
    case 'F':
        return strlen(line) > HEX + 3 && line[HEX + 2] == ' ' &&
               fingerprint(line + HEX + 3, hex, &status, NULL) && memcmp(hex, line + 2, HEX) == 0;
    case 'S': {
        char *bar = strchr(line, '|');
        if (!bar || stat(bar + 1, &status) != 0)
            return 0;
        stamp_of(&status, text, sizeof text);
        return (size_t)(bar - line - 2) == strlen(text) && memcmp(text, line + 2, strlen(text)) == 0;
    }
    case 'N':
        return missing(line + 2);
    default:
        return 0;
    }
}

int memo_use(const struct memo *memo)
{
    unsigned char *data;
    size_t size;
    struct stat status;
    // Never through a link, never a FIFO or anything but a file of ours.
    int fd = openat(memo->folder, memo->entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : 2;
    if (fstat(fd, &status) != 0 || status.st_uid != geteuid()) {
        close(fd);
        return 2;
    }
    if (!slurp(fd, &data, &size, &status))
        return 2;
    data[size] = '\0';
    int result = 2;
    char *at = (char *)data, *end = at + size, *next;
    if (!starts_with(at, MAGIC))
        goto done;
    at += strlen(MAGIC);
    unsigned long count = strtoul(at, &next, 10);
    if (next == at || *next != '\n')
        goto done;
    at = next + 1;
    for (unsigned long i = 0; i < count; ++i) {
        char *line_end = memchr(at, '\n', (size_t)(end - at));
        if (!line_end || line_end - at < 3 || at[1] != ' ')
            goto done;
        *line_end = '\0';
        if (!holds(at))
            goto done; // changed, gone or appeared: compile
        at = line_end + 1;
    }
    // The object's checksum, its size, the object.
    if (end - at < HEX + 1 || at[HEX] != '\n')
        goto done;
    char *sum = at;
    at += HEX + 1;
    unsigned long long object_size = strtoull(at, &next, 10);
    if (next == at || *next != '\n' || object_size != (unsigned long long)(end - next - 1))
        goto done;
    char hex[HEX + 1];
    digest_hex(next + 1, (size_t)object_size, hex);
    if (memcmp(hex, sum, HEX) != 0)
        goto done; // damaged on disk
    if (replace(AT_FDCWD, memo->output, next + 1, (size_t)object_size, NULL, 0, creation_mode())) {
        result = 1;
        utimensat(memo->folder, memo->entry, NULL, AT_SYMLINK_NOFOLLOW); // used: kept for another KEPT_FOR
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

// The next name in a make rule as gcc (or as) writes it, unescaped into
// `name`: "\\ " is a blank, "$$" a dollar, backslash-newline continues the
// line. 0 at the end of the rule.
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

// Names, growing.
struct names {
    char **at;
    size_t count, room;
};

static int add_name(struct names *names, const char *name)
{
    if (names->count == names->room) {
        size_t room = names->room ? 2 * names->room : 64;
        char **grown = realloc(names->at, room * sizeof *grown);
        if (!grown)
            return 0;
        names->at = grown;
        names->room = room;
    }
    return (names->at[names->count] = strdup(name)) ? (++names->count, 1) : 0;
}

static void free_names(struct names *names)
{
    for (size_t i = 0; i < names->count; ++i)
        free(names->at[i]);
    free(names->at);
}

static int by_text(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

// The names after "target:" in a rule file, into `names`.
static int read_rule(const char *path, struct names *names)
{
    unsigned char *rule;
    size_t size;
    struct stat status;
    if (!slurp(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC), &rule, &size, &status))
        return 0;
    rule[size] = '\0';
    // "x.o: x.c a.h ...": the object's name may hold blanks, never ": ".
    const char *cursor = strstr((char *)rule, ": ");
    if (!cursor)
        cursor = strstr((char *)rule, ":\n");
    char *name = malloc(size + 1);
    int ok = cursor && name;
    if (ok)
        for (++cursor; ok && next_name(&cursor, name);)
            ok = add_name(names, name);
    free(name);
    free(rule);
    return ok;
}

// "a/b" + "c" as a/b/c; "." + "c" as c.
static int join(char *out, size_t size, const char *folder, const char *name)
{
    if (strcmp(folder, ".") == 0)
        return (size_t)snprintf(out, size, "%s", name) < size;
    return (size_t)snprintf(out, size, "%s%s%s", folder, folder[0] && folder[strlen(folder) - 1] == '/' ? "" : "/",
                            name) < size;
}

// Paths looked at during one keep, so each is looked up once: the same
// folders come up for every header.
struct looked {
    char **slot;
    unsigned char *gone;
    size_t room, count;
};

static size_t hash_of(const char *text, size_t length)
{
    size_t hash = 14695981039346656037u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ (unsigned char)text[i]) * 1099511628211u;
    return hash;
}

// Whether `path` (its first `length` bytes) is missing, looked up at most once.
static int missing_once(struct looked *looked, const char *path, size_t length)
{
    if (looked->count * 2 >= looked->room) {
        size_t room = looked->room ? 2 * looked->room : 1024;
        struct looked grown = {calloc(room, sizeof *grown.slot), calloc(room, 1), room, 0};
        if (!grown.slot || !grown.gone) {
            free(grown.slot);
            free(grown.gone);
            char copy[PATH_MAX];
            snprintf(copy, sizeof copy, "%.*s", (int)length, path);
            return missing(copy);
        }
        for (size_t i = 0; i < looked->room; ++i)
            if (looked->slot[i]) {
                size_t at = hash_of(looked->slot[i], strlen(looked->slot[i])) & (room - 1);
                while (grown.slot[at])
                    at = (at + 1) & (room - 1);
                grown.slot[at] = looked->slot[i];
                grown.gone[at] = looked->gone[i];
                ++grown.count;
            }
        free(looked->slot);
        free(looked->gone);
        *looked = grown;
    }
    size_t at = hash_of(path, length) & (looked->room - 1);
    for (; looked->slot[at]; at = (at + 1) & (looked->room - 1))
        if (strncmp(looked->slot[at], path, length) == 0 && looked->slot[at][length] == '\0')
            return looked->gone[at];
    if (!(looked->slot[at] = strndup(path, length)))
        return missing(path);
    looked->gone[at] = (unsigned char)missing(looked->slot[at]);
    ++looked->count;
    return looked->gone[at];
}

static void free_looked(struct looked *looked)
{
    for (size_t i = 0; i < looked->room; ++i)
        free(looked->slot[i]);
    free(looked->slot);
    free(looked->gone);
}

// The compiler could have found `name` in `folder`: when it is not there,
// the first missing step of its path goes into `absent`. 1 when it is there.
static int look(const char *folder, const char *name, struct names *absent, struct looked *looked)
{
    char path[PATH_MAX];
    if (!join(path, sizeof path, folder, name))
        return 0;
    // The shortest missing prefix: it stands for everything below it.
    size_t start = strcmp(folder, ".") == 0 ? 0 : strlen(folder);
    for (size_t at = start;; ++at) {
        if ((path[at] == '/' && at > 0) || path[at] == '\0') {
            if (missing_once(looked, path, at)) {
                path[at] = '\0';
                add_name(absent, path);
                return 0;
            }
            if (path[at] == '\0')
                return 1;
        }
    }
}

// Include folders the command line and the environment name, in `folders`.
static void include_folders(char *const *args, struct names *folders)
{
    static const char *const options[] = {"-I", "-iquote", "-isystem", "-idirafter"};
    static const char *const variables[] = {"CPATH", "C_INCLUDE_PATH", "CPLUS_INCLUDE_PATH",
                                            "OBJC_INCLUDE_PATH"};
    add_name(folders, ".");
    for (int i = 1; args[i]; ++i)
        for (size_t k = 0; k < sizeof options / sizeof *options; ++k)
            if (starts_with(args[i], options[k])) {
                const char *value = args[i][strlen(options[k])] ? args[i] + strlen(options[k]) : args[i + 1];
                if (value)
                    add_name(folders, value);
                break;
            }
    for (size_t k = 0; k < sizeof variables / sizeof *variables; ++k) {
        const char *value = getenv(variables[k]);
        if (!value)
            continue;
        char *copy = strdup(value);
        for (char *at = copy, *colon; at; at = colon ? colon + 1 : NULL) {
            colon = strchr(at, ':');
            if (colon)
                *colon = '\0';
            add_name(folders, at[0] ? at : "."); // an empty entry is the current folder
        }
        free(copy);
    }
}

// For every listed header, every folder the compiler searched or could have
// searched before the one it was found in: the names it did not find there
// go into `absent`. 0 when one is there after all in a form the list does not
// show (a precompiled header).
static int not_found(char *const *args, const struct names *deps, struct names *absent)
{
    struct names folders = {0};
    struct looked looked = {0};
    include_folders(args, &folders);
    // With the folder of every file read (a quoted name is looked for
    // beside the file that names it first); a system folder only when the
    // command line names it: a header appearing there comes with a package.
    for (size_t i = 0; i < deps->count; ++i) {
        char folder[PATH_MAX];
        snprintf(folder, sizeof folder, "%s", deps->at[i]);
        char *slash = strrchr(folder, '/');
        if (slash)
            *(slash == folder ? slash + 1 : slash) = '\0';
        if (folder[0] != '/')
            add_name(&folders, slash ? folder : ".");
    }
    qsort(folders.at, folders.count, sizeof *folders.at, by_text);
    int ok = 1;
    for (size_t i = 1; ok && i < deps->count; ++i) { // the source comes first
        const char *dep = deps->at[i];
        if (strstr(dep, ".gch"))
            ok = 0;
        // The name it may have been asked for: any tail of its path (the
        // folder it was found in need not be one we know: a system one).
        for (const char *name = dep; ok && name; name = strchr(name + 1, '/')) {
            name += name[0] == '/';
            if (!name[0] || (name == dep && dep[0] == '/'))
                continue;
            char gch[PATH_MAX];
            snprintf(gch, sizeof gch, "%s.gch", name);
            for (size_t g = 0; ok && g < folders.count; ++g) {
                if (g && strcmp(folders.at[g], folders.at[g - 1]) == 0)
                    continue;
                char path[PATH_MAX];
                if (join(path, sizeof path, folders.at[g], name) && strcmp(path, dep) != 0)
                    look(folders.at[g], name, absent, &looked);
                if (look(folders.at[g], gch, absent, &looked))
                    ok = 0; // gcc may have used it: it reads it, the list names the header
            }
        }
    }
    free_names(&folders);
    free_looked(&looked);
    return ok;
}

// What the driver runs for this compile, as -### tells: the compiler parts
// (stamped), the specs files it reads (by content) and the names it looked
// for along its program and library paths (absent).
static int parts(char *const *args, struct names *stamped, struct names *files, struct names *absent)
{
    int count = 0;
    while (args[count])
        ++count;
    char **probe = calloc((size_t)count + 2, sizeof *probe);
    if (!probe)
        return 0;
    memcpy(probe, args, (size_t)count * sizeof *probe);
    probe[count] = "-###";
    // Into a file, not a pipe: nothing the driver leaves running can make
    // us wait for it.
    int out_fd = memfd_create("gcc-###", MFD_CLOEXEC);
    if (out_fd < 0) {
        free(probe);
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int spawned = posix_spawn(&child, args[0], &actions, NULL, probe, environ);
    posix_spawn_file_actions_destroy(&actions);
    free(probe);
    int status = 1;
    if (spawned == 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    unsigned char *text = NULL;
    size_t size;
    struct stat file;
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || lseek(out_fd, 0, SEEK_SET) != 0) {
        close(out_fd);
        return 0;
    }
    if (!slurp(out_fd, &text, &size, &file)) // closes it
        return 0;
    text[size] = '\0';
    add_name(stamped, args[0]);
    struct names paths = {0}, programs = {0};
    char target[256] = "", version[256] = "";
    int ok = 1;
    for (char *line = strtok((char *)text, "\n"); line; line = strtok(NULL, "\n")) {
        if (starts_with(line, "Reading specs from "))
            add_name(files, line + 19);
        else if (starts_with(line, "Target: "))
            snprintf(target, sizeof target, "%s", line + 8);
        else if (starts_with(line, "gcc version "))
            sscanf(line + 12, "%255s", version);
        else if (starts_with(line, "COMPILER_PATH=") || starts_with(line, "LIBRARY_PATH=")) {
            for (char *at = strchr(line, '=') + 1, *colon; at && *at; at = colon ? colon + 1 : NULL) {
                colon = strchr(at, ':');
                if (colon)
                    *colon = '\0';
                add_name(&paths, at);
            }
        } else if (line[0] == ' ' && line[1] != '"') {
            char *blank = strchr(line + 1, ' ');
            if (blank)
                *blank = '\0';
            add_name(stamped, line + 1);
            add_name(&programs, strrchr(line + 1, '/') ? strrchr(line + 1, '/') + 1 : line + 1);
        } else if (line[0] == ' ') {
            ok = 0; // a program path gcc had to quote: not worth reading
        }
    }
    free(text);
    add_name(&programs, "specs");
    // Where gcc looks for a program or a specs file: each folder, with
    // the target and version below it, before the one it found.
    struct looked looked = {0};
    char below[2][520];
    snprintf(below[0], sizeof below[0], "%s/%s/", target, version);
    snprintf(below[1], sizeof below[1], "%s/", target);
    for (size_t p = 0; ok && p < paths.count; ++p)
        for (size_t n = 0; n < programs.count; ++n) {
            char name[PATH_MAX];
            for (int b = 0; b < 2; ++b)
                if (target[0] && (size_t)snprintf(name, sizeof name, "%s%s", below[b], programs.at[n]) < sizeof name)
                    look(paths.at[p], name, absent, &looked);
            look(paths.at[p], programs.at[n], absent, &looked);
        }
    free_names(&paths);
    free_names(&programs);
    free_looked(&looked);
    return ok;
}

// A specs file that includes others: gcc looks for those along its own
// paths, and an %include_noerr it does not find leaves no trace.
static int specs_includes(const struct names *files)
{
    for (size_t i = 0; i < files->count; ++i) {
        unsigned char *data;
        size_t size;
        struct stat status;
        if (!slurp(open_listed(files->at[i]), &data, &size, &status))
            return 0;
        int found = has(data, size, "%include");
        free(data);
        if (found)
            return 0; // found or not, gcc's search for it is its own
    }
    return 1;
}

// Once a day at most, a store sweeps the memo folder: entries no compile
// used for KEPT_FOR, and temporaries a killed compile left. Only files, only
// in the folder itself: never through a link. Losing an entry only costs
// one compile.
static void prune(int folder)
{
    struct stat status;
    time_t now = time(NULL);
    if (fstatat(folder, ".swept", &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
        status.st_mtime > now - DAY)
        return;
    unlinkat(folder, ".swept", 0);
    int fd = openat(folder, ".swept", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    close(fd);
    int again = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = again >= 0 ? fdopendir(again) : NULL;
    if (!dir) {
        if (again >= 0)
            close(again);
        return;
    }
    for (struct dirent *item; (item = readdir(dir));) {
        const char *name = item->d_name;
        size_t length = strlen(name);
        if (name[0] == '.' || fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || (length != HEX && length != HEX + 7))
            continue;
        if (status.st_mtime < now - (length == HEX ? KEPT_FOR : DAY))
            unlinkat(folder, name, 0);
    }
    closedir(dir);
}

// Whether the object holds the date or time of a second the compile ran in,
// as __DATE__ and __TIME__ give them: however the source spelled them
// (pasted from pieces, say), the next compile's object differs.
static int holds_clock(const unsigned char *object, size_t size, time_t from)
{
    for (time_t second = from, now = time(NULL); second <= now; ++second) {
        struct tm local;
        char text[2][32];
        if (!localtime_r(&second, &local))
            return 1;
        static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        snprintf(text[0], sizeof text[0], "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
        snprintf(text[1], sizeof text[1], "%s %2d %d", months[local.tm_mon % 12], local.tm_mday,
                 local.tm_year + 1900);
        if (memmem(object, size, text[0], strlen(text[0])) || memmem(object, size, text[1], strlen(text[1])))
            return 1;
    }
    return 0;
}

void memo_drop(const struct memo *memo)
{
    unlinkat(memo->folder, memo->entry, 0);
}

// Fingerprints each name into `lines`; 0 when one cannot be read, changed
// while the compile ran, or makes the compile's inputs unknowable (*knowable).
static int list_files(FILE *lines, const struct names *names, const struct memo *memo,
                      unsigned long *count, int *knowable)
{
    for (size_t i = 0; i < names->count; ++i) {
        const char *name = names->at[i];
        char hex[HEX + 1];
        struct stat status;
        int verdict = 0;
        if (strchr(name, '\n') || !fingerprint(name, hex, &status, &verdict) ||
            too_new(&status.st_mtim, &memo->started) || too_new(&status.st_ctim, &memo->started))
            return 0;
        if (verdict & (DATED | UNKNOWABLE_INPUTS)) {
            *knowable = 0;
            return 0;
        }
        fprintf(lines, "F %s %s\n", hex, name);
        ++*count;
    }
    return 1;
}

void memo_keep(const struct memo *memo, const char *depfile, char *const *args, int printed)
{
    struct names deps = {0}, assembler = {0}, stamped = {0}, files = {0}, absent = {0};
    unsigned char *object = NULL;
    char *list = NULL;
    size_t list_size = 0, object_size;
    struct stat status;
    int kept = 0;
    if (printed) {
        // Its messages must show each time: ccache repeats them.
        memo_drop(memo);
        return;
    }
    // What the assembler read (.incbin and .include in inline asm) is in its
    // own list, empty when ccache answered: then nothing is known of it.
    if (!read_rule(depfile, &deps) || deps.count == 0 || !memo->as_deps[0] ||
        !read_rule(memo->as_deps, &assembler) || assembler.count == 0)
        goto done;
    // It also names its input (gcc's temporary, gone by now) and the
    // .file names the compiler wrote, which need not exist: a file it read
    // does, or the assembly would have failed.
    for (size_t i = 0; i < assembler.count; ++i)
        if (missing(assembler.at[i]))
            assembler.at[i][0] = '\0';
    int knowable = not_found(args, &deps, &absent) && parts(args, &stamped, &files, &absent) &&
                   specs_includes(&files);
    FILE *lines = open_memstream(&list, &list_size);
    if (!lines)
        goto done;
    unsigned long count = 0;
    int fit = knowable && list_files(lines, &deps, memo, &count, &knowable) &&
              list_files(lines, &files, memo, &count, &knowable);
    for (size_t i = 0; fit && i < assembler.count; ++i)
        if (assembler.at[i][0]) {
            struct names one = {&assembler.at[i], 1, 1};
            fit = list_files(lines, &one, memo, &count, &knowable);
        }
    for (size_t i = 0; fit && i < stamped.count; ++i) {
        char text[128];
        if (strchr(stamped.at[i], '\n') || stat(stamped.at[i], &status) != 0) {
            fit = 0;
            break;
        }
        stamp_of(&status, text, sizeof text);
        fprintf(lines, "S %s|%s\n", text, stamped.at[i]);
        ++count;
    }
    qsort(absent.at, absent.count, sizeof *absent.at, by_text);
    for (size_t i = 0; fit && i < absent.count; ++i)
        if ((!i || strcmp(absent.at[i], absent.at[i - 1]) != 0) && !strchr(absent.at[i], '\n')) {
            fprintf(lines, "N %s\n", absent.at[i]);
            ++count;
        }
    if (fclose(lines) != 0)
        fit = 0;
    if (!knowable)
        goto done;
    if (!fit || !slurp(open(memo->output, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), &object,
                       &object_size, &status))
        goto done;
    if (holds_clock(object, object_size, memo->started.tv_sec - 1))
        goto done;
    char sum[HEX + 1], *head;
    digest_hex(object, object_size, sum);
    int head_size = asprintf(&head, MAGIC "%lu\n%s%s\n%zu\n", count, list, sum, object_size);
    if (head_size < 0)
        goto done;
    // Kept or not, the build goes on: the memo only saves time.
    kept = replace(memo->folder, memo->entry, head, (size_t)head_size, object, object_size, 0600);
    free(head);
    prune(memo->folder);
done:
    // Not kept: the next compile runs afresh, past ccache too. Some reasons
    // last (the compile reads what no list names, or the clock), some pass
    // (a file changed while it ran; ccache answered, so the assembler's
    // list is unknown), and then that compile is kept.
    if (!kept)
        replace(memo->folder, memo->entry, AFRESH, strlen(AFRESH), NULL, 0, 0600);
    free_names(&deps);
    free_names(&assembler);
    free_names(&stamped);
    free_names(&files);
    free_names(&absent);
    free(list);
    free(object);
}
