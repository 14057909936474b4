#include "winname.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#ifndef _WIN32
#include <pthread.h>
#endif

#ifdef _WIN32
#define lstat stat
#endif

#define LONGEST_NAME 255 /* no folder entry is longer */

static int exists(const char *path)
{
    struct stat status;
    return lstat(path, &status) == 0;
}

static char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

static int same_ignoring_case(const char *name, const char *part, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (!name[i] || fold(name[i]) != fold(part[i]))
            return 0;
    return name[length] == '\0';
}

/* Counts the names in `names` (NUL-separated, `size` bytes) equal to `part`
 * ignoring case, 2 at most, copying the first to `first` and the next to
 * `second`. */
static int fitting(const char *names, size_t size, const char *part, size_t length, char *first,
                   char *second)
{
    int count = 0;
    for (const char *name = names; count < 2 && name < names + size; name += strlen(name) + 1)
        if (same_ignoring_case(name, part, length))
            memcpy(count++ ? second : first, name, length);
    return count;
}

/* A folder's names as one NUL-separated block (malloc'd); NULL when it
 * cannot be read. */
static char *read_names(const char *path, size_t *size)
{
    DIR *folder = opendir(path);
    if (!folder)
        return NULL;
    char *names = NULL;
    size_t used = 0, room = 0;
    for (struct dirent *entry; (entry = readdir(folder));) {
        size_t length = strlen(entry->d_name) + 1;
        if (used + length > room) {
            char *more = realloc(names, room = (used + length) * 2);
            if (!more) {
                free(names);
                closedir(folder);
                return NULL;
            }
            names = more;
        }
        memcpy(names + used, entry->d_name, length);
        used += length;
    }
    closedir(folder);
    *size = used;
    return names ? names : calloc(1, 1);
}

#ifndef _WIN32
/* A compiler driver looks for a dozen files in each of a dozen folders of
 * its own, each a miss: their listings are kept, checked against the
 * folder's stamp before each use. A folder changed in the last seconds is
 * not kept (a stamp's clock ticks coarser than a build writes). */
#define KEPT 32
static struct listing {
    char *path, *names;
    size_t size;
    dev_t device;
    ino_t inode;
    struct timespec stamp;
} kept[KEPT];
static unsigned next_kept;
static pthread_mutex_t kept_lock = PTHREAD_MUTEX_INITIALIZER;

static int lookup_kept(const char *path, const char *part, size_t length, char *first,
                       char *second)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return 0;
    int count = -1;
    pthread_mutex_lock(&kept_lock);
    for (int i = 0; i < KEPT && count < 0; ++i) {
        struct listing *it = &kept[i];
        if (it->path && strcmp(it->path, path) == 0 && it->device == status.st_dev &&
            it->inode == status.st_ino && it->stamp.tv_sec == status.st_mtim.tv_sec &&
            it->stamp.tv_nsec == status.st_mtim.tv_nsec)
            count = fitting(it->names, it->size, part, length, first, second);
    }
    pthread_mutex_unlock(&kept_lock);
    if (count >= 0)
        return count;
    size_t size;
    char *names = read_names(path, &size);
    if (!names)
        return 0;
    count = fitting(names, size, part, length, first, second);
    char *copy = status.st_mtim.tv_sec + 2 < time(NULL) ? strdup(path) : NULL;
    if (!copy) {
        free(names);
        return count;
    }
    pthread_mutex_lock(&kept_lock);
    struct listing *it = &kept[next_kept++ % KEPT];
    free(it->path);
    free(it->names);
    *it = (struct listing){copy, names, size, status.st_dev, status.st_ino, status.st_mtim};
    pthread_mutex_unlock(&kept_lock);
    return count;
}
#else
static int lookup_kept(const char *path, const char *part, size_t length, char *first,
                       char *second)
{
    size_t size;
    char *names = read_names(path, &size);
    if (!names)
        return 0;
    int count = fitting(names, size, part, length, first, second);
    free(names);
    return count;
}
#endif

/* Looks up `part` (`length` bytes) in the folder named by found[0, start)
 * ("" for the current one) and writes the name that fits over found[start];
 * a second name that fits goes to `second`. How many fit, 2 at most. */
static int lookup(char *found, size_t start, const char *part, size_t length, char *second)
{
    if (length > LONGEST_NAME)
        return 0;
    char first[LONGEST_NAME + 1];
    char kept_char = found[start];
    found[start] = '\0';
    int count = lookup_kept(start ? found : ".", part, length, first, second);
    found[start] = kept_char;
    if (count > 0)
        memcpy(found + start, first, length);
    return count;
}

/* Where the walk starts: after the deepest folder of `found` that exists as
 * written, since most names that miss are a file missing from a folder that
 * is there. */
static size_t walk_start(char *found, size_t length)
{
    for (size_t at = length; at-- > 0;) {
        if (found[at] != '/')
            continue;
        if (at == 0)
            return 1;
        found[at] = '\0';
        int there = exists(found);
        found[at] = '/';
        if (there)
            return at + 1;
    }
    return 0;
}

enum winname_found winname_find(const char *path, char *found, char *other, int new_file)
{
    if (exists(path))
        return WINNAME_NONE;
    size_t length = strlen(path);
    int changed = 0;
    for (size_t i = 0; i <= length; ++i) {
        found[i] = path[i] == '\\' ? '/' : path[i];
        changed |= path[i] == '\\';
    }
    if (changed && exists(found))
        return WINNAME_ONE;
    for (size_t start = walk_start(found, length); start <= length;) {
        const char *slash = strchr(found + start, '/');
        size_t stop = slash ? (size_t)(slash - found) : length;
        size_t size = stop - start;
        const char *part = path + start;
        int dots = (size == 1 && part[0] == '.') || (size == 2 && part[0] == '.' && part[1] == '.');
        found[stop] = '\0';
        int there = size == 0 || dots || exists(found);
        found[stop] = slash ? '/' : '\0';
        if (!there) {
            char second[LONGEST_NAME + 1];
            int fit = lookup(found, start, part, size, second);
            if (fit == 2) {
                memcpy(other, found, length + 1);
                memcpy(other + start, second, size);
                return WINNAME_TWO;
            }
            if (fit == 0 && !(new_file && !slash))
                return WINNAME_NONE;
            changed |= fit;
        }
        if (!slash)
            break;
        start = stop + 1;
    }
    return changed ? WINNAME_ONE : WINNAME_NONE;
}
