// libvornakit-names.so: preloaded by drive C's bin/ programs into the Debian
// tools they run (the compiler's parts, as, ld, objcopy, make), so those
// find a project's file names as Windows did: a name that does not exist as
// written is tried again with backslashes as separators and in any letter
// case (tools/winname.c). A call that succeeds is never touched, so a
// project whose names match sees no change. Why a preloaded library and not
// options or copies: devkit/README.md.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "winname.h"

#define EXPORT __attribute__((visibility("default")))

// The rule itself looks at files with the calls wrapped here: those calls
// go straight through while it runs.
static __thread int busy;

#define REAL(name)                                                                                 \
    static __typeof__(name) *real_##name;                                                          \
    if (!real_##name)                                                                              \
        real_##name = (__typeof__(name) *)dlsym(RTLD_NEXT, #name)

// Says once per name that two files fit it: Windows could not have had both.
static void say_two(const char *path, const char *one, const char *two)
{
    static char said[PATH_MAX];
    if (strcmp(said, path) == 0)
        return;
    snprintf(said, sizeof said, "%s", path);
    fprintf(stderr, "%s: two files fit this name, so neither is used: %s (%s, %s)\n",
            program_invocation_short_name, path, one, two);
}

// The Windows spelling of `path` in `spelling` (PATH_MAX bytes), or NULL when
// there is none to try. Keeps errno.
static const char *respell(const char *path, char *spelling, int new_file)
{
    int saved = errno;
    if (busy || !path || !path[0] || strlen(path) >= PATH_MAX)
        return NULL;
    char other[PATH_MAX];
    busy = 1;
    enum winname_found found = winname_find(path, spelling, other, new_file);
    busy = 0;
    if (found == WINNAME_TWO)
        say_two(path, spelling, other);
    errno = saved;
    return found == WINNAME_ONE ? spelling : NULL;
}

static int missing(void)
{
    return errno == ENOENT || errno == ENOTDIR;
}

// Only a name relative to the current folder, or a whole path, can be looked
// up without the folder behind a descriptor.
static int plain(int dirfd, const char *path)
{
    return dirfd == AT_FDCWD || (path && path[0] == '/');
}

// A file about to be made under a name with backslashes goes where Windows
// would put it; any other name is made as written.
static const char *made_as(const char *path, char *spelling)
{
    struct stat status;
    if (!path || !strchr(path, '\\') || busy)
        return path;
    REAL(lstat);
    if (real_lstat(path, &status) == 0)
        return path;
    const char *windows = respell(path, spelling, 1);
    return windows ? windows : path;
}

static int makes(int flags)
{
    return (flags & O_CREAT) != 0;
}

static int writes(const char *mode)
{
    return mode && (mode[0] == 'w' || mode[0] == 'a');
}

#define RETRY_PATH(call, path, new_file)                                                           \
    do {                                                                                           \
        char spelling_[PATH_MAX];                                                                  \
        const char *windows_;                                                                      \
        if (result_failed && missing() && (windows_ = respell(path, spelling_, new_file))) {       \
            const char *path_ = windows_;                                                          \
            (void)path_;                                                                           \
            result = call;                                                                         \
        }                                                                                          \
    } while (0)

// Each wrapper: the call as asked; on "no such file", once more under the
// Windows spelling. `path_` names the path in the second call.
#define WRAP(type, failed, name, params, path, call_as_asked, call_again)                         \
    EXPORT type name params                                                                        \
    {                                                                                              \
        REAL(name);                                                                                \
        type result = call_as_asked;                                                               \
        int result_failed = failed;                                                                \
        RETRY_PATH(call_again, path, 0);                                                           \
        return result;                                                                             \
    }
#define WRAP_INT(name, params, path, call_as_asked, call_again)                                    \
    WRAP(int, result < 0, name, params, path, call_as_asked, call_again)
#define WRAP_PTR(type, name, params, path, call_as_asked, call_again)                              \
    WRAP(type, !result, name, params, path, call_as_asked, call_again)

static int open_any(int (*real)(const char *, int, ...), const char *path, int flags, mode_t mode)
{
    char made[PATH_MAX];
    const char *name = makes(flags) ? made_as(path, made) : path;
    int result = real(name, flags, mode);
    int result_failed = result < 0;
    RETRY_PATH(real(path_, flags, mode), name, makes(flags));
    return result;
}

static int openat_any(int (*real)(int, const char *, int, ...), int dirfd, const char *path,
                      int flags, mode_t mode)
{
    if (!plain(dirfd, path))
        return real(dirfd, path, flags, mode);
    char made[PATH_MAX];
    const char *name = makes(flags) ? made_as(path, made) : path;
    int result = real(dirfd, name, flags, mode);
    int result_failed = result < 0;
    RETRY_PATH(real(dirfd, path_, flags, mode), name, makes(flags));
    return result;
}

static mode_t mode_of(int flags, va_list *rest)
{
    return makes(flags) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(*rest, int) : 0;
}

EXPORT int open(const char *path, int flags, ...)
{
    REAL(open);
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, &rest);
    va_end(rest);
    return open_any(real_open, path, flags, mode);
}

EXPORT int open64(const char *path, int flags, ...)
{
    REAL(open64);
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, &rest);
    va_end(rest);
    return open_any(real_open64, path, flags, mode);
}

EXPORT int openat(int dirfd, const char *path, int flags, ...)
{
    REAL(openat);
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, &rest);
    va_end(rest);
    return openat_any(real_openat, dirfd, path, flags, mode);
}

EXPORT int openat64(int dirfd, const char *path, int flags, ...)
{
    REAL(openat64);
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, &rest);
    va_end(rest);
    return openat_any(real_openat64, dirfd, path, flags, mode);
}

// The checked forms _FORTIFY_SOURCE compiles open() into.
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
WRAP_INT(__open_2, (const char *path, int flags), path, real___open_2(path, flags),
         real___open_2(path_, flags))
WRAP_INT(__open64_2, (const char *path, int flags), path, real___open64_2(path, flags),
         real___open64_2(path_, flags))

static FILE *fopen_any(FILE *(*real)(const char *, const char *), const char *path,
                       const char *mode)
{
    char made[PATH_MAX], spelling[PATH_MAX];
    const char *name = writes(mode) ? made_as(path, made) : path;
    FILE *file = real(name, mode);
    const char *windows;
    if (!file && missing() && (windows = respell(name, spelling, writes(mode))))
        file = real(windows, mode);
    return file;
}

EXPORT FILE *fopen(const char *path, const char *mode)
{
    REAL(fopen);
    return fopen_any(real_fopen, path, mode);
}

EXPORT FILE *fopen64(const char *path, const char *mode)
{
    REAL(fopen64);
    return fopen_any(real_fopen64, path, mode);
}

WRAP_INT(stat, (const char *path, struct stat *status), path, real_stat(path, status),
         real_stat(path_, status))
WRAP_INT(stat64, (const char *path, struct stat64 *status), path, real_stat64(path, status),
         real_stat64(path_, status))
WRAP_INT(lstat, (const char *path, struct stat *status), path, real_lstat(path, status),
         real_lstat(path_, status))
WRAP_INT(lstat64, (const char *path, struct stat64 *status), path, real_lstat64(path, status),
         real_lstat64(path_, status))
WRAP_INT(access, (const char *path, int how), path, real_access(path, how), real_access(path_, how))
WRAP_INT(eaccess, (const char *path, int how), path, real_eaccess(path, how),
         real_eaccess(path_, how))
WRAP_INT(euidaccess, (const char *path, int how), path, real_euidaccess(path, how),
         real_euidaccess(path_, how))
WRAP_INT(chdir, (const char *path), path, real_chdir(path), real_chdir(path_))

EXPORT int fstatat(int dirfd, const char *path, struct stat *status, int flags)
{
    REAL(fstatat);
    int result = real_fstatat(dirfd, path, status, flags);
    int result_failed = result < 0 && plain(dirfd, path);
    RETRY_PATH(real_fstatat(dirfd, path_, status, flags), path, 0);
    return result;
}

EXPORT int fstatat64(int dirfd, const char *path, struct stat64 *status, int flags)
{
    REAL(fstatat64);
    int result = real_fstatat64(dirfd, path, status, flags);
    int result_failed = result < 0 && plain(dirfd, path);
    RETRY_PATH(real_fstatat64(dirfd, path_, status, flags), path, 0);
    return result;
}

EXPORT int faccessat(int dirfd, const char *path, int how, int flags)
{
    REAL(faccessat);
    int result = real_faccessat(dirfd, path, how, flags);
    int result_failed = result < 0 && plain(dirfd, path);
    RETRY_PATH(real_faccessat(dirfd, path_, how, flags), path, 0);
    return result;
}

// Programs built against a C library before 2.33 (make among them) call
// stat through these.
int __xstat(int version, const char *path, struct stat *status);
int __lxstat(int version, const char *path, struct stat *status);
int __xstat64(int version, const char *path, struct stat64 *status);
int __lxstat64(int version, const char *path, struct stat64 *status);
WRAP_INT(__xstat, (int version, const char *path, struct stat *status), path,
         real___xstat(version, path, status), real___xstat(version, path_, status))
WRAP_INT(__lxstat, (int version, const char *path, struct stat *status), path,
         real___lxstat(version, path, status), real___lxstat(version, path_, status))
WRAP_INT(__xstat64, (int version, const char *path, struct stat64 *status), path,
         real___xstat64(version, path, status), real___xstat64(version, path_, status))
WRAP_INT(__lxstat64, (int version, const char *path, struct stat64 *status), path,
         real___lxstat64(version, path, status), real___lxstat64(version, path_, status))

WRAP_PTR(DIR *, opendir, (const char *path), path, real_opendir(path), real_opendir(path_))
WRAP_PTR(char *, realpath, (const char *path, char *resolved), path, real_realpath(path, resolved),
         real_realpath(path_, resolved))
char *__realpath_chk(const char *path, char *resolved, size_t size);
WRAP_PTR(char *, __realpath_chk, (const char *path, char *resolved, size_t size), path,
         real___realpath_chk(path, resolved, size), real___realpath_chk(path_, resolved, size))
WRAP_PTR(char *, canonicalize_file_name, (const char *path), path,
         real_canonicalize_file_name(path), real_canonicalize_file_name(path_))

// Drive C's make asks for this library in make alone: the programs its
// recipes start get it only from drive C's bin/ again, never our own
// programs (a sanitizer build of them refuses a library loaded first).
__attribute__((constructor)) static void only_here(void)
{
    const char *only = getenv("VORNAKIT_NAMES_HERE_ONLY");
    Dl_info self;
    if (!only || !dladdr((void *)only_here, &self) || !self.dli_fname)
        return;
    unsetenv("VORNAKIT_NAMES_HERE_ONLY");
    const char *list = getenv("LD_PRELOAD");
    if (!list)
        return;
    char kept[PATH_MAX * 2] = "";
    size_t used = 0, mine = strlen(self.dli_fname);
    for (const char *at = list; *at;) {
        size_t size = strcspn(at, ": ");
        if (size && !(size == mine && strncmp(at, self.dli_fname, size) == 0) &&
            used + size + 2 < sizeof kept) {
            if (used)
                kept[used++] = ':';
            memcpy(kept + used, at, size);
            used += size;
            kept[used] = '\0';
        }
        at += size;
        at += *at != '\0';
    }
    if (used)
        setenv("LD_PRELOAD", kept, 1);
    else
        unsetenv("LD_PRELOAD");
}
