#include "winname.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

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

/* Looks up `part` (`length` bytes) in the folder named by found[0, start)
 * ("" for the current one) and writes the name that fits over found[start];
 * a second name that fits goes to `second`. How many fit, 2 at most. */
static int lookup(char *found, size_t start, const char *part, size_t length, char *second)
{
    if (length > LONGEST_NAME)
        return 0;
    char kept = found[start];
    found[start] = '\0';
    DIR *folder = opendir(start ? found : ".");
    found[start] = kept;
    if (!folder)
        return 0;
    int count = 0;
    for (struct dirent *entry; count < 2 && (entry = readdir(folder));) {
        if (!same_ignoring_case(entry->d_name, part, length))
            continue;
        memcpy(count ? second : found + start, entry->d_name, length);
        ++count;
    }
    closedir(folder);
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
