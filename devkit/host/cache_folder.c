#define _GNU_SOURCE
#include "cache_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define FOLDER_FLAGS (O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)

// The folder's path as ccache would choose it; 0 when none can be named.
static int choose(char path[PATH_MAX], const char **why)
{
    const char *ccache = getenv("CCACHE_DIR"), *xdg = getenv("XDG_CACHE_HOME"),
               *home = getenv("HOME");
    int length;
    if (ccache && ccache[0]) {
        // A relative one would put a cache inside whichever project builds.
        if (ccache[0] != '/') {
            *why = "CCACHE_DIR is not a full path";
            return 0;
        }
        length = snprintf(path, PATH_MAX, "%s", ccache);
    } else if (xdg && xdg[0] == '/') { // a relative one is ignored, as the XDG rules say
        length = snprintf(path, PATH_MAX, "%s%sccache", xdg, xdg[strlen(xdg) - 1] == '/' ? "" : "/");
    } else if (home && home[0] == '/') {
        length = snprintf(path, PATH_MAX, "%s%s.cache/ccache", home, home[strlen(home) - 1] == '/' ? "" : "/");
    } else {
        *why = home && home[0] ? "HOME is not a full path" : "HOME is not set";
        return 0;
    }
    if (length >= PATH_MAX) {
        *why = "its path is too long";
        return 0;
    }
    while (length > 1 && path[length - 1] == '/')
        path[--length] = '\0';
    for (char *at = path; (at = strstr(at, "/..")); at += 3)
        if (at[3] == '/' || at[3] == '\0') {
            *why = "its path goes through \"..\"";
            return 0;
        }
    return 1;
}

// Every link on the way must be ours or root's: anyone else's could move the
// folder somewhere they write. Returns how much of `path` exists, resolved
// into `real`; 0 when a link is someone else's.
static size_t resolve(const char *path, char real[PATH_MAX], const char **why)
{
    char prefix[PATH_MAX];
    size_t existing = 1; // "/"
    for (size_t at = 1;; ++at) {
        if (path[at] != '/' && path[at] != '\0')
            continue;
        memcpy(prefix, path, at);
        prefix[at] = '\0';
        struct stat status;
        if (lstat(prefix, &status) != 0)
            break;
        if (S_ISLNK(status.st_mode) && status.st_uid != 0 && status.st_uid != geteuid()) {
            *why = "a link on its path belongs to another user";
            return 0;
        }
        existing = at;
        if (path[at] == '\0')
            break;
    }
    memcpy(prefix, path, existing);
    prefix[existing] = '\0';
    if (!realpath(prefix, real)) {
        *why = "its path cannot be followed";
        return 0;
    }
    return existing;
}

// A folder above ours: root's or ours, and writable by others only when
// sticky (then no one else can rename or remove what is ours in it).
static int fair(const struct stat *status)
{
    uid_t me = geteuid();
    return S_ISDIR(status->st_mode) && (status->st_uid == 0 || status->st_uid == me) &&
           (!(status->st_mode & (S_IWGRP | S_IWOTH)) || (status->st_mode & S_ISVTX));
}

// Ours and written by no one else.
static int own(const struct stat *status)
{
    return S_ISDIR(status->st_mode) && status->st_uid == geteuid() &&
           !(status->st_mode & (S_IWGRP | S_IWOTH));
}

// Opens (making it when missing) `name` in `parent`, never through a link.
static int step(int parent, const char *name, struct stat *status)
{
    int fd = openat(parent, name, FOLDER_FLAGS);
    if (fd < 0 && errno == ENOENT && (mkdirat(parent, name, 0700) == 0 || errno == EEXIST))
        fd = openat(parent, name, FOLDER_FLAGS);
    if (fd >= 0 && fstat(fd, status) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Opens `walk` from the root one folder at a time, none through a link,
// making the missing ones; -1 with `why` (errno kept) on failure.
static int walk_folder(char *walk, const char **why)
{
    int fd = open("/", FOLDER_FLAGS);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        *why = "the root folder cannot be read";
        return -1;
    }
    for (char *name = strtok(walk, "/"); name; ) {
        char *next = strtok(NULL, "/");
        if (!fair(&status)) {
            *why = "a folder on its path can be written by other users";
            goto fail;
        }
        int child = step(fd, name, &status);
        int error = errno;
        close(fd);
        fd = child;
        if (fd < 0) {
            errno = error;
            *why = errno == ENOTDIR ? "it is not a folder" : errno == ELOOP ? "it is reached through a link"
                                                                             : strerror(errno);
            return -1;
        }
        name = next;
    }
    if (!own(&status)) {
        *why = status.st_uid != geteuid() ? "it belongs to another user"
                                          : "other users can write to it";
        goto fail;
    }
    if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        *why = "it cannot be written";
        goto fail;
    }
    return fd;
fail:
    close(fd);
    errno = 0;
    return -1;
}

int cache_folder(char path[PATH_MAX], const char **why)
{
    char real[PATH_MAX], walk[PATH_MAX];
    size_t existing;
    if (!choose(path, why))
        return -1;
    // Mostly no link is on the way: then the path is its own real path.
    snprintf(walk, sizeof walk, "%s", path);
    int fd = walk_folder(walk, why);
    if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR))
        return fd;
    if (!(existing = resolve(path, real, why)))
        return -1;
    if ((size_t)snprintf(walk, sizeof walk, "%s%s", real, path + existing) >= sizeof walk) {
        *why = "its path is too long";
        return -1;
    }
    return walk_folder(walk, why);
}
