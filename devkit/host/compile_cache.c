#define _GNU_SOURCE
#include "compile_cache.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "names_env.h"
#include "winname_listing.h"
#include "text.h"
#include "toolchain.h"

#define LARGEST (64u << 20) // no source or header of a GBA game comes near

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

// A regular file read whole into *data (malloc'd, one byte more); 0 on any
// failure. Never a device or a FIFO: opening one can act on it or block.
static int read_whole(const char *path, const struct stat *status, unsigned char **data, size_t *size)
{
    unsigned char *buffer = NULL;
    size_t done = 0;
    if (!S_ISREG(status->st_mode) || (size_t)status->st_size > LARGEST)
        return 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !(buffer = malloc((size_t)status->st_size + 1)))
        goto fail;
    while (done < (size_t)status->st_size) {
        ssize_t got = read(fd, buffer + done, (size_t)status->st_size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    close(fd);
    buffer[done] = '\0';
    *data = buffer;
    *size = done;
    return 1;
fail:
    if (fd >= 0)
        close(fd);
    return 0;
}

static int slurp(const char *name, unsigned char **data, size_t *size)
{
    const char *path = name;
    struct stat status;
    // As written first: the Windows spelling only for a name that misses.
    int found = stat(name, &status) == 0;
    if (!found)
        found = (path = names_found(name)) != name && stat(path, &status) == 0;
    return found && read_whole(path, &status, data, size);
}

// What a file's text says about the compile that read it.
enum { PLAIN = 0, PAST = 1, ONCE = 2 };

static int at_text(const unsigned char *data, size_t size, size_t i, const char *text)
{
    size_t length = strlen(text);
    return size - i >= length && memcmp(data + i, text, length) == 0;
}

static int judge_text(const unsigned char *data, size_t size)
{
    // The build's date and time (also pasted together from pieces), a name
    // __has_include asks for and no list shows, files the assembler reads
    // (.incbin, .include in inline asm): ccache sees none of them. One pass:
    // every project header is read on every compile.
    int paste = 0, clock = 0, once = 0, pragma = 0;
    for (size_t i = 0; i < size; ++i)
        switch (data[i]) {
        case '_':
            if (at_text(data, size, i, "__DATE__") || at_text(data, size, i, "__TIME__") ||
                at_text(data, size, i, "__TIMESTAMP__") || at_text(data, size, i, "__has_include"))
                return PAST;
            break;
        case '.':
            if (at_text(data, size, i, ".incbin") || at_text(data, size, i, ".include"))
                return PAST;
            break;
        case '#':
            paste |= i + 1 < size && data[i + 1] == '#';
            break;
        case 'T':
            clock |= at_text(data, size, i, "TIME");
            break;
        case 'D':
            clock |= at_text(data, size, i, "DATE");
            break;
        case 'o':
            once |= at_text(data, size, i, "once");
            break;
        case 'p':
            pragma |= at_text(data, size, i, "pragma");
            break;
        }
    if (paste && clock)
        return PAST;
    // gcc skips a second copy of a "#pragma once" header by its stamp.
    return once && pragma ? ONCE : PLAIN;
}

int cache_fits(int argc, char **argv, const char *source)
{
    // Options that write files ccache does not restore, read inputs missing
    // from the dependency list, choose other compiler parts or include
    // folders by prefix, or print on stdout. Every "--" option but --param
    // goes too: gcc takes any unambiguous shortening of its long ones.
    static const char *const prefixes[] = {
        "@", "-save-temps", "-fdump-", "-fsave-optimization-record", "-fopt-info", "-ftest-coverage",
        "-fprofile-", "-fauto-profile", "-fbranch-probabilities", "-fstack-usage", "-fcallgraph-info",
        "-gsplit-dwarf", "-Wa,", "-Xassembler", "-Wp,", "-Xpreprocessor", "-fplugin", "-aux-info",
        "-fdiagnostics-format", "-fcompare-debug", "-fsanitize", "-B", "-wrapper", "-###", "-print-",
        "-dump", "-iprefix", "-iwithprefix", "-imultilib", "-I-", "-fsyntax-only", "-fpch-",
        "-fpreprocessed", "-fdirectives-only", "-M", "-E", "-S", "-x", "-specs", "-include", "-imacros",
        "-flto", "-fcoverage", "-frecord-gcc-switches", "-fworking-directory", "-d"};
    static const char *const whole[] = {"-", "-v", "-Q", "-pipe-", "-g3", "-ggdb3"};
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
    // The compiler writes its own dependency files when these are set;
    // these choose compiler parts ccache never looks at.
    static const char *const variables[] = {"DEPENDENCIES_OUTPUT", "SUNPRO_DEPENDENCIES", "GCC_EXEC_PREFIX",
                                            "COMPILER_PATH", "GCC_COMPARE_DEBUG"};
    for (size_t k = 0; k < sizeof variables / sizeof *variables; ++k)
        if (getenv(variables[k]))
            return 0;
    // gcc writes through a link or into a device: a copy could not.
    char output[PATH_MAX];
    struct stat status;
    if (!output_of(argv, source, output, sizeof output))
        return 0;
    if (lstat(output, &status) == 0 ? !S_ISREG(status.st_mode) : errno != ENOENT)
        return 0;
    unsigned char *text;
    size_t size;
    if (!slurp(source, &text, &size))
        return 1; // the compiler says what is wrong with it
    int verdict = judge_text(text, size);
    free(text);
    return verdict != PAST;
}

// "dev:inode:size:mtime:ctime" of a part, or "-" when it is not there.
static int stamp(char *out, size_t room, const char *path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return snprintf(out, room, "-;");
    return snprintf(out, room, "%lx:%lx:%lx:%lx.%lx:%lx.%lx;", (unsigned long)status.st_dev,
                    (unsigned long)status.st_ino, (unsigned long)status.st_size,
                    (unsigned long)status.st_mtim.tv_sec, (unsigned long)status.st_mtim.tv_nsec,
                    (unsigned long)status.st_ctim.tv_sec, (unsigned long)status.st_ctim.tv_nsec);
}

// "NAME FULL-PATH" of lib/toolchain, into `path`.
static int listed(const char *kit, const char *name, char path[PATH_MAX])
{
    char *found = toolchain_find(kit, name);
    int fits = found && snprintf(path, PATH_MAX, "%s", found) < PATH_MAX;
    free(found);
    return fits;
}

// "name=stamp;" of a file in the kit's lib/ (or below it) that the compile
// may read: our plugins and forced headers, precompiled ones, the specs,
// and any part that stands in for the compiler's own in the -B folder.
static int read_by_compile(const char *name)
{
    static const char *const suffixes[] = {".so", ".h", ".gch", ".specs"};
    static const char *const stand_ins[] = {"specs", "cc1", "cc1plus", "as", "collect2", "lto1"};
    size_t length = strlen(name);
    for (size_t k = 0; k < sizeof suffixes / sizeof *suffixes; ++k) {
        size_t size = strlen(suffixes[k]);
        if (length > size && strcmp(name + length - size, suffixes[k]) == 0)
            return 1;
    }
    for (size_t k = 0; k < sizeof stand_ins / sizeof *stand_ins; ++k)
        if (strcmp(name, stand_ins[k]) == 0)
            return 1;
    return 0;
}

// The stamps of what `folder` holds that a compile reads, in listing
// order; `below`, when its listing has it, is stamped the same way (gcc
// tries lib/TARGET/VERSION/ and lib/TARGET/ before lib/). 0 when full.
static int stamp_folder(char *check, size_t room, size_t *at, const char *folder, const char *below,
                        int depth)
{
    DIR *listing = opendir(folder);
    if (!listing)
        return 1; // not there: nothing in it can stand in
    char path[PATH_MAX];
    int fits = 1, descend = 0;
    for (struct dirent *entry; fits && (entry = readdir(listing));) {
        const char *name = entry->d_name;
        size_t length = strcspn(below, "/");
        if (depth < 2 && below[0] && strlen(name) == length && strncmp(name, below, length) == 0)
            descend = 1;
        if (!read_by_compile(name))
            continue;
        fits = (size_t)snprintf(path, sizeof path, "%s/%s", folder, name) < sizeof path &&
               *at + 2 * PATH_MAX < room;
        if (fits) {
            *at += (size_t)snprintf(check + *at, room - *at, "%d/%s=", depth, name);
            *at += (size_t)stamp(check + *at, room - *at, path);
        }
    }
    closedir(listing);
    if (fits && descend) {
        size_t length = strcspn(below, "/");
        fits = (size_t)snprintf(path, sizeof path, "%s/%.*s", folder, (int)length, below) < sizeof path &&
               stamp_folder(check, room, at, path, below[length] ? below + length + 1 : "", depth + 1);
    }
    return fits;
}

const char *cache_compiler_check(const char *kit, const char *driver)
{
    static char check[16384];
    char cc1[PATH_MAX], cc1plus[PATH_MAX], as[PATH_MAX], path[3 * PATH_MAX];
    if (!listed(kit, "cc1", cc1) || !listed(kit, "as", as))
        return NULL;
    if (!listed(kit, "cc1plus", cc1plus))
        snprintf(cc1plus, sizeof cc1plus, "-");
    size_t at = (size_t)snprintf(check, sizeof check, "string:");
    const char *parts[] = {driver, cc1, as, cc1plus};
    for (size_t k = 0; k < sizeof parts / sizeof *parts; ++k) {
        int wrote = stamp(check + at, sizeof check - at, parts[k]);
        if (k < 3 && check[at] == '-')
            return NULL; // a part the compile needs is missing
        at += (size_t)wrote;
    }
    // Ours: the wrapper (gcc's assembler is bin/as, through lib/as) and the
    // list of the parts, stamped as it was read.
    static const char *const own[] = {"bin/gcc", "bin/as"};
    for (size_t k = 0; k < sizeof own / sizeof *own; ++k) {
        snprintf(path, sizeof path, "%s/%s", kit, own[k]);
        at += (size_t)stamp(check + at, sizeof check - at, path);
    }
    const struct stat *list = toolchain_stamp();
    if (!list)
        return NULL;
    at += (size_t)snprintf(check + at, sizeof check - at, "toolchain=%lx:%lx:%lx:%lx.%lx:%lx.%lx;",
                           (unsigned long)list->st_dev, (unsigned long)list->st_ino,
                           (unsigned long)list->st_size, (unsigned long)list->st_mtim.tv_sec,
                           (unsigned long)list->st_mtim.tv_nsec, (unsigned long)list->st_ctim.tv_sec,
                           (unsigned long)list->st_ctim.tv_nsec);
    // lib/ and what gcc tries below it: TARGET/VERSION/ and TARGET/, from
    // cc1's folder (.../arm-none-eabi/12.2.1/cc1).
    char below[PATH_MAX];
    snprintf(below, sizeof below, "%s", cc1);
    char *slash = strrchr(below, '/');
    *slash = '\0';
    char *version = strrchr(below, '/');
    char *target = NULL;
    if (version) {
        *version = '\0';
        target = strrchr(below, '/');
        *version = '/';
    }
    snprintf(path, sizeof path, "%s/lib", kit);
    if (!stamp_folder(check, sizeof check, &at, path, target ? target + 1 : "", 0))
        return NULL;
    return at < sizeof check - 1 ? check : NULL;
}

int cache_include_variables(char **args, int n, int c_source)
{
    static const char *const variables[] = {"CPATH", "C_INCLUDE_PATH"};
    static const char *const options[] = {"-I", "-isystem"};
    if (getenv("CPLUS_INCLUDE_PATH") || getenv("OBJC_INCLUDE_PATH") || getenv("OBJCPLUS_INCLUDE_PATH"))
        return -1;
    // Looked at whole before anything changes: a compile that cannot be
    // put so runs with its variables as they were.
    size_t entries = 0;
    for (size_t k = 0; k < 2; ++k) {
        const char *value = getenv(variables[k]);
        if (value && !c_source)
            return -1;
        for (const char *at = value; at; at = strchr(at, ':') ? strchr(at, ':') + 1 : NULL)
            ++entries;
    }
    if (entries > 64)
        return -1;
    for (size_t k = 0; k < 2; ++k) {
        const char *value = getenv(variables[k]);
        if (!value)
            continue;
        for (const char *at = value;;) {
            size_t length = strcspn(at, ":");
            // An empty entry is the current folder.
            if (asprintf(&args[n++], "%s%.*s", options[k], length ? (int)length : 1, length ? at : ".") < 0)
                return -1;
            if (!at[length])
                break;
            at += length + 1;
        }
    }
    args[n] = NULL;
    if (unsetenv("CPATH") != 0 || unsetenv("C_INCLUDE_PATH") != 0)
        return -1;
    return n;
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

static int listed_in(const struct names *names, const char *name)
{
    for (size_t i = 0; i < names->count; ++i)
        if (strcmp(names->at[i], name) == 0)
            return 1;
    return 0;
}

// The next name in a make rule as gcc writes it, unescaped into `name`:
// "\\ " is a blank, "$$" a dollar, backslash-newline continues the line.
static int next_name(const char **cursor, char *name)
{
    const char *in = *cursor;
    while (is_blank(*in) || (in[0] == '\\' && in[1] == '\n'))
        in += in[0] == '\\' ? 2 : 1;
    if (*in == '\0' || *in == '\n')
        return 0;
    while (*in && !is_blank(*in) && *in != '\n' && !(in[0] == '\\' && in[1] == '\n')) {
        if ((in[0] == '\\' && (in[1] == ' ' || in[1] == '#')) || (in[0] == '$' && in[1] == '$'))
            ++in;
        *name++ = *in++;
    }
    *name = '\0';
    *cursor = in;
    return 1;
}

// The names after "target:" in a rule file, into `names`.
static int read_rule(const char *path, struct names *names)
{
    unsigned char *rule;
    size_t size;
    if (!slurp(path, &rule, &size))
        return 0;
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

// Paths looked at during one judgement, each once: the same folders come
// up for every header.
struct looked {
    char **slot;
    unsigned char *there;
    size_t room, count;
    // The folders read for it, each once: a few folders answer every name.
    char *folder[64];
    struct winname_listing *listing[64];
    size_t folders;
};

static size_t hash_of(const char *text)
{
    size_t hash = 14695981039346656037u;
    for (; *text; ++text)
        hash = (hash ^ (unsigned char)*text) * 1099511628211u;
    return hash;
}

// `length` bytes of `text` and a NUL into `out`: 0 when they do not fit.
static int copy_text(char *out, size_t size, const char *text, size_t length)
{
    if (length >= size)
        return 0;
    memcpy(out, text, length);
    out[length] = '\0';
    return 1;
}

// "a/b" + "c" as a/b/c; "." + "c" as c. Asked thousands of times a
// judgement: no format.
static int join(char *out, size_t size, const char *folder, const char *name)
{
    size_t length = strlen(name);
    if (folder[0] == '.' && folder[1] == '\0') {
        if (length >= size)
            return 0;
        memcpy(out, name, length + 1);
        return 1;
    }
    size_t at = strlen(folder);
    int slash = !(at && folder[at - 1] == '/');
    if (at + (size_t)slash + length >= size)
        return 0;
    memcpy(out, folder, at);
    out[at] = '/';
    memcpy(out + at + (size_t)slash, name, length + 1);
    return 1;
}

// Whether the compiler would find `path` now, as drive C's tools find
// names (in any letter case when missing as written).
static int found_now(const char *path)
{
    struct stat status;
    return lstat(names_found(path), &status) == 0;
}

// The slot of `path` in the set, made when new (*fresh); -1 without memory.
static long slot_of(struct looked *looked, const char *path, int *fresh)
{
    if (looked->count * 2 >= looked->room) {
        size_t room = looked->room ? 2 * looked->room : 1024;
        struct looked grown = {calloc(room, sizeof *grown.slot), calloc(room, 1), room, 0, {0}, {0}, 0};
        if (!grown.slot || !grown.there) {
            free(grown.slot);
            free(grown.there);
            return -1;
        }
        memcpy(grown.folder, looked->folder, sizeof grown.folder);
        memcpy(grown.listing, looked->listing, sizeof grown.listing);
        grown.folders = looked->folders;
        for (size_t i = 0; i < looked->room; ++i)
            if (looked->slot[i]) {
                size_t at = hash_of(looked->slot[i]) & (room - 1);
                while (grown.slot[at])
                    at = (at + 1) & (room - 1);
                grown.slot[at] = looked->slot[i];
                grown.there[at] = looked->there[i];
                ++grown.count;
            }
        free(looked->slot);
        free(looked->there);
        *looked = grown;
    }
    size_t at = hash_of(path) & (looked->room - 1);
    for (; looked->slot[at]; at = (at + 1) & (looked->room - 1))
        if (strcmp(looked->slot[at], path) == 0) {
            *fresh = 0;
            return (long)at;
        }
    if (!(looked->slot[at] = strdup(path)))
        return -1;
    ++looked->count;
    *fresh = 1;
    return (long)at;
}

// The listing of `folder` as it is now, read once per judgement; NULL when
// it cannot be read or kept.
static const struct winname_listing *listing_of(struct looked *looked, const char *folder)
{
    for (size_t i = 0; i < looked->folders; ++i)
        if (strcmp(looked->folder[i], folder) == 0)
            return looked->listing[i];
    if (looked->folders == sizeof looked->folder / sizeof *looked->folder)
        return NULL;
    char *copy = strdup(folder);
    if (!copy)
        return NULL;
    looked->folder[looked->folders] = copy;
    return looked->listing[looked->folders++] = winname_listing_read(folder);
}

// Whether `name` is in `folder` now as the compiler would find it there,
// through the folders' listings: as written, else the one name equal to it
// but for letter case. -1 when the listings cannot tell (a part that is
// "." or "..", a backslash, a folder that cannot be read as written).
static int listed_there(struct looked *looked, const char *folder, const char *name)
{
    char path[PATH_MAX], first[256], second[256];
    if (strchr(name, '\\') || !copy_text(path, sizeof path, folder, strlen(folder)))
        return -1;
    for (const char *part = name;;) {
        size_t length = strcspn(part, "/");
        if (length == 0 || length >= sizeof first || (length == 1 && part[0] == '.') ||
            (length == 2 && part[0] == '.' && part[1] == '.'))
            return -1;
        const struct winname_listing *listing = listing_of(looked, path);
        if (!listing)
            return -1;
        const char *found = part;
        if (!winname_listing_has(listing, part, length)) {
            if (winname_listing_fits(listing, part, length, first, second) != 1)
                return 0;
            found = first;
        }
        if (!part[length])
            return 1;
        size_t at = strlen(path);
        if (at + length + 2 >= sizeof path)
            return -1;
        if (at && path[at - 1] != '/')
            path[at++] = '/';
        memcpy(path + at, found, length);
        path[at + length] = '\0';
        part += length + 1;
    }
}

// Whether `name` is there now in `folder` ("." the current one), looked up
// once per judgement.
static int there_once(struct looked *looked, const char *folder, const char *name)
{
    char path[PATH_MAX];
    if (!join(path, sizeof path, folder, name))
        return 0;
    int fresh;
    long at = slot_of(looked, path, &fresh);
    if (at >= 0 && !fresh)
        return looked->there[at];
    int there = listed_there(looked, folder, name);
    if (there < 0)
        there = found_now(path);
    if (at >= 0)
        looked->there[at] = (unsigned char)there;
    return there;
}

// Whether `path` is in the set for the first time (then it is from now on).
static int first_time(struct looked *looked, const char *path)
{
    int fresh;
    return slot_of(looked, path, &fresh) < 0 || fresh;
}

static void free_looked(struct looked *looked)
{
    for (size_t i = 0; i < looked->folders; ++i) {
        free(looked->folder[i]);
        winname_listing_free(looked->listing[i]);
    }
    for (size_t i = 0; i < looked->room; ++i)
        free(looked->slot[i]);
    free(looked->slot);
    free(looked->there);
}


// A stamp at or after the compile's start. A stamp in whole milliseconds
// comes from a file system that rounds (FAT keeps two seconds): there, a
// change in the last two seconds may carry a stamp from before the start.
static int too_new(const struct timespec *stamp, const struct timespec *started)
{
    if (stamp->tv_nsec % 1000000 == 0)
        return stamp->tv_sec + 2 >= started->tv_sec;
    return stamp->tv_sec > started->tv_sec ||
           (stamp->tv_sec == started->tv_sec && stamp->tv_nsec >= started->tv_nsec);
}

// Whether anything on the path of a file the compile read changed since it
// began: the file, a link on the way (a link changes only by being made
// again), a folder renamed or swapped in (its change time moves without its
// modification time, which a file made in it moves too).
// The last step's lstat goes to *last (its path to `used`) when looked at.
static int walk_changed(const char *name, const struct timespec *started, struct looked *steady,
                        struct stat *last, char used[PATH_MAX])
{
    char path[PATH_MAX];
    if (!copy_text(path, sizeof path, name, strlen(name)))
        return -1;
    for (size_t at = path[0] == '/';; ++at) {
        if (path[at] != '/' && path[at] != '\0')
            continue;
        char kept = path[at];
        path[at] = '\0';
        if (first_time(steady, path)) { // a step shared by many files: looked at once
            struct stat status;
            if (lstat(path, &status) != 0)
                return -1;
            if (!kept) {
                *last = status;
                memcpy(used, path, at + 1);
            }
            int moved = too_new(&status.st_ctim, started);
            if (S_ISDIR(status.st_mode))
                moved = moved && (status.st_ctim.tv_sec != status.st_mtim.tv_sec ||
                                  status.st_ctim.tv_nsec != status.st_mtim.tv_nsec);
            else if (!S_ISLNK(status.st_mode))
                moved = moved || too_new(&status.st_mtim, started);
            if (moved)
                return 1;
        }
        path[at] = kept;
        if (!kept)
            return 0;
    }
}

static int changed_while_read(const char *name, const struct timespec *started, struct looked *steady,
                              struct stat *last, char used[PATH_MAX])
{
    // As written first; a name that misses is the tools' Windows spelling,
    // and one gone since will not be found by ccache next time either.
    int changed = walk_changed(name, started, steady, last, used);
    const char *windows;
    if (changed < 0 && (windows = names_found(name)) != name)
        changed = walk_changed(windows, started, steady, last, used);
    return changed > 0;
}

// Include folders of the command line in the order gcc searches them.
static void include_folders(char *const *args, struct names *folders)
{
    static const char *const options[] = {"-iquote", "-I", "-isystem", "-idirafter"};
    for (size_t k = 0; k < sizeof options / sizeof *options; ++k)
        for (int i = 1; args[i]; ++i)
            if (starts_with(args[i], options[k]) &&
                !(k == 1 && (starts_with(args[i], "-iquote") || starts_with(args[i], "-isystem") ||
                             starts_with(args[i], "-idirafter")))) {
                const char *value = args[i][strlen(options[k])] ? args[i] + strlen(options[k]) : args[i + 1];
                if (value && value[0] != '-')
                    add_name(folders, value);
            }
}

// Where `dep` was found among `folders`: its index, the name in `*name`;
// -1 when in none.
static int found_in(const struct names *folders, const char *dep, const char **name)
{
    for (size_t i = 0; i < folders->count; ++i) {
        const char *folder = folders->at[i];
        size_t length = strlen(folder);
        while (length > 1 && folder[length - 1] == '/')
            --length;
        if (strcmp(folder, ".") == 0 && dep[0] != '/' && !starts_with(dep, "./") && !starts_with(dep, "../")) {
            *name = dep;
            return (int)i;
        }
        if (strncmp(dep, folder, length) == 0 && dep[length] == '/' && dep[length + 1]) {
            *name = dep + length + 1;
            return (int)i;
        }
    }
    return -1;
}

// A header of the system's or the kit's: read for what it holds, never
// scanned for what defeats ccache.
static int system_header(const char *dep, const char *kit)
{
    return starts_with(dep, "/usr/include/") || starts_with(dep, "/usr/lib/gcc/") ||
           starts_with(dep, "/usr/lib/arm-none-eabi/") || (starts_with(dep, kit) && dep[strlen(kit)] == '/');
}

// A header of the kit's lib/ folder: our specs name it by its full path
// (-include), so no folder is searched for it.
static int kit_header(const char *dep, const char *kit)
{
    size_t length = strlen(kit);
    return strncmp(dep, kit, length) == 0 && starts_with(dep + length, "/lib/") &&
           !strchr(dep + length + 5, '/');
}

// Whether two names lead to one file: the kit's folder as "bin/../include"
// on the command line and as "include" in the list, say.
static int same_file(const char *a, const char *b)
{
    struct stat one, other;
    return stat(names_found(a), &one) == 0 && stat(names_found(b), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

// Whether `path` is listed under another name (gcc writes the kit's
// headers without the "..", and #include_next reads them first).
static int listed_as(const struct names *deps, const char *path)
{
    for (size_t i = 0; i < deps->count; ++i)
        if (same_file(deps->at[i], path))
            return 1;
    return 0;
}

// Whether some name the compiler looked for `dep` under, in a folder it
// searched first, is there now: a header that appeared earlier on the path.
// -1 when a precompiled header could have been used instead.
static int shadowed(const char *dep, const char *name, const struct names *earlier, size_t count,
                    const struct names *deps, struct looked *looked)
{
    char path[PATH_MAX], gch[PATH_MAX];
    size_t length = strlen(name);
    if (!copy_text(gch, sizeof gch - 4, name, length))
        return -1; // too long to judge: past the cache
    memcpy(gch + length, ".gch", 5);
    for (size_t g = 0; g < count; ++g) {
        if (join(path, sizeof path, earlier->at[g], name) && strcmp(path, dep) != 0 &&
            there_once(looked, earlier->at[g], name) && !listed_in(deps, path) && !same_file(path, dep) &&
            !listed_as(deps, path))
            return 1;
        if (there_once(looked, earlier->at[g], gch))
            return -1;
    }
    return 0;
}

// The size of every listed file, for the copies gcc may have skipped.
static int listed_size(const struct names *deps, off_t size)
{
    for (size_t i = 0; i < deps->count; ++i) {
        struct stat status;
        if (stat(names_found(deps->at[i]), &status) == 0 && status.st_size == size)
            return 1;
    }
    return 0;
}

// Whether a file the text of `dep` names in an #include line is there,
// unlisted, and of the size of a listed one (a copy gcc skipped); with
// `gch`, whether its precompiled header is there (gcc lists neither).
static int named_file(const unsigned char *text, const struct names *deps, const struct names *beside,
                      const struct names *folders, int gch, struct looked *looked)
{
    if (!text)
        return 0;
    int found = 0;
    for (const char *at = (const char *)text; !found && (at = strstr(at, "include"));) {
        at += 7;
        while (is_blank(*at))
            ++at;
        if (*at != '"' && *at != '<')
            continue;
        char close = *at == '"' ? '"' : '>', name[PATH_MAX];
        size_t length = strcspn(at + 1, close == '"' ? "\"\n" : ">\n");
        if (at[1 + length] != close || length == 0 || length >= sizeof name)
            continue;
        if (gch && length + 4 >= sizeof name)
            continue;
        memcpy(name, at + 1, length);
        memcpy(name + length, gch ? ".gch" : "", gch ? 5 : 1);
        const struct names *where[] = {beside, folders};
        for (int w = 0; w < 2 && !found; ++w)
            for (size_t g = 0; g < where[w]->count && !found; ++g) {
                char path[PATH_MAX];
                struct stat status;
                found = join(path, sizeof path, where[w]->at[g], name) &&
                        there_once(looked, where[w]->at[g], name) && !listed_in(deps, path) &&
                        stat(names_found(path), &status) == 0 &&
                        S_ISREG(status.st_mode) && (gch || listed_size(deps, status.st_size));
            }
    }
    return found;
}

// Whether the object holds a date or a time as __DATE__ and __TIME__ give
// them, however the source spelled them (pasted from pieces, say): the
// object ccache kept carries the clock of another compile.
static int holds_clock(char *const *args, const char *source)
{
    char output[PATH_MAX];
    unsigned char *object;
    size_t size;
    if (!output_of(args, source, output, sizeof output) || !slurp(output, &object, &size))
        return 0;
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int found = 0;
#define DIGIT(c) ((unsigned)((c) - '0') < 10u)
    for (size_t i = 0; !found && i + 8 <= size; ++i) {
        const unsigned char *c = object + i;
        if (c[2] == ':' && c[5] == ':' && DIGIT(c[0]) && DIGIT(c[1]) && DIGIT(c[3]) && DIGIT(c[4]) &&
            DIGIT(c[6]) && DIGIT(c[7]))
            found = 1;
        else if (i + 11 <= size && c[3] == ' ' && c[6] == ' ' && (c[4] == ' ' || DIGIT(c[4])) && DIGIT(c[5]) &&
                 DIGIT(c[7]) && DIGIT(c[8]) && DIGIT(c[9]) && DIGIT(c[10]))
            for (int m = 0; m < 12 && !found; ++m)
                found = memcmp(c, months + 3 * m, 3) == 0;
    }
#undef DIGIT
    free(object);
    return found;
}

enum cache_verdict cache_judge(char *const *args, const char *depfile, const struct timespec *started,
                               const char *kit)
{
    struct names deps = {0}, folders = {0}, beside = {0};
    struct looked looked = {0}, steady = {0};
    unsigned char **texts = NULL;
    enum cache_verdict verdict = CACHE_HOLDS;
    if (!read_rule(depfile, &deps) || deps.count == 0) {
        verdict = CACHE_PAST;
        goto done;
    }
    include_folders(args, &folders);
    // Each project file's text, read once for every question below.
    texts = calloc(deps.count, sizeof *texts);
    if (!texts) {
        verdict = CACHE_PAST;
        goto done;
    }
    // A quoted name is looked for beside the file that names it first.
    int once = 0;
    for (size_t i = 0; i < deps.count; ++i) {
        const char *dep = deps.at[i];
        // The kit's own headers are in the compiler check, stamped before
        // the compile began: a change since gives the next compile another key.
        struct stat last;
        char used[PATH_MAX] = "";
        if (!kit_header(dep, kit) && changed_while_read(dep, started, &steady, &last, used)) {
            verdict = CACHE_RECACHE;
            goto done;
        }
        if (system_header(dep, kit))
            continue;
        char folder[PATH_MAX];
        copy_text(folder, sizeof folder, dep, strnlen(dep, sizeof folder - 1));
        char *slash = strrchr(folder, '/');
        if (slash)
            *(slash == folder ? slash + 1 : slash) = '\0';
        if (!listed_in(&beside, slash ? folder : "."))
            add_name(&beside, slash ? folder : ".");
        unsigned char *text;
        size_t size;
        // A plain file just looked at is read without looking again.
        if (used[0] && S_ISREG(last.st_mode) ? read_whole(used, &last, &text, &size) : slurp(dep, &text, &size)) {
            int said = judge_text(text, size);
            texts[i] = text;
            if (said == PAST) {
                verdict = CACHE_PAST;
                goto done;
            }
            once |= said == ONCE;
        }
    }
    for (size_t i = 1; i < deps.count; ++i) { // the source comes first
        const char *dep = deps.at[i], *name = NULL;
        char folder[PATH_MAX], gch[PATH_MAX];
        const char *base = strrchr(dep, '/');
        copy_text(folder, sizeof folder, base ? dep : ".", base ? (size_t)(base - dep) + 1 : 1);
        const char *file = base ? base + 1 : dep;
        size_t length = strlen(file);
        if (!copy_text(gch, sizeof gch - 4, file, length)) {
            verdict = CACHE_PAST; // a name too long to judge
            goto done;
        }
        memcpy(gch + length, ".gch", 5);
        if (strstr(dep, ".gch") || (!kit_header(dep, kit) && there_once(&looked, folder, gch))) {
            verdict = CACHE_PAST;
            goto done;
        }
        int where = found_in(&folders, dep, &name);
        int seen = 0;
        if (where >= 0) {
            seen = shadowed(dep, name, &beside, beside.count, &deps, &looked);
            if (!seen)
                seen = shadowed(dep, name, &folders, (size_t)where, &deps, &looked);
        } else if (dep[0] == '/' && !kit_header(dep, kit)) {
            // A system folder: any name below an "include" folder, in every
            // folder of the project's that comes before the system's.
            const char *from = strstr(dep, "/include/");
            for (name = from ? from + 9 : dep + 1; !seen && name; name = strchr(name, '/')) {
                name += name[0] == '/';
                // No #include name climbs out of its folder: this one would
                // find the same file by another path.
                if (starts_with(name, "../") || starts_with(name, "./"))
                    continue;
                seen = shadowed(dep, name, &beside, beside.count, &deps, &looked);
                if (!seen)
                    seen = shadowed(dep, name, &folders, folders.count, &deps, &looked);
            }
        }
        if (seen) {
            verdict = seen < 0 ? CACHE_PAST : CACHE_RECACHE;
            goto done;
        }
    }
    // A "#pragma once" header: gcc skips another file of the same bytes and
    // stamp that a line names, and lists it nowhere. Such a file beside
    // the one read makes the object hang on stamps ccache does not keep.
    // A precompiled header: gcc reads it for the header a line names and
    // lists only the source.
    for (size_t i = 0; i < deps.count && verdict == CACHE_HOLDS; ++i)
        if (!system_header(deps.at[i], kit) &&
            ((once && named_file(texts[i], &deps, &beside, &folders, 0, &looked)) ||
             named_file(texts[i], &deps, &beside, &folders, 1, &looked)))
            verdict = CACHE_PAST;
    if (verdict == CACHE_HOLDS && holds_clock(args, deps.at[0]))
        verdict = CACHE_PAST;
done:
    for (size_t i = 0; texts && i < deps.count; ++i)
        free(texts[i]);
    free(texts);
    free_names(&deps);
    free_names(&folders);
    free_names(&beside);
    free_looked(&looked);
    free_looked(&steady);
    return verdict;
}
