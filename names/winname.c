/* The Windows-name rule itself; what it asks of the system is in
 * winname_posix.c and winname_windows.c. */
#include "winname.h"
#include "winname_platform.h"
#include "text.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#define LONGEST_NAME 255 /* no folder entry is longer */

/* A folder entry that is the part, `length` long, but for letter case. */
static int fits(const char *name, const char *part, size_t length)
{
    return same_ignoring_case_n(name, part, length) && name[length] == '\0';
}

int winname_fitting(const char *names, size_t size, const char *part, size_t length, char *first,
                    char *second)
{
    int count = 0;
    for (const char *name = names; count < 2 && name < names + size; name += strlen(name) + 1)
        if (fits(name, part, length))
            memcpy(count++ ? second : first, name, length);
    return count;
}

char *winname_read_names(const char *path, size_t *size)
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
    int count = winname_folder_fits(start ? found : ".", part, length, first, second);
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
        int there = winname_exists(found);
        found[at] = '/';
        if (there)
            return at + 1;
    }
    return 0;
}

/* The walk through the parts of `path` that do not exist as written. */
static enum winname_found walk(const char *path, size_t length, char *found, char *other, int new_file,
                               int changed)
{
    for (size_t start = walk_start(found, length); start <= length;) {
        const char *slash = strchr(found + start, '/');
        size_t stop = slash ? (size_t)(slash - found) : length;
        size_t size = stop - start;
        const char *part = path + start;
        int dots = (size == 1 && part[0] == '.') || (size == 2 && part[0] == '.' && part[1] == '.');
        found[stop] = '\0';
        int there = size == 0 || dots || winname_exists(found);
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

/* Windows reads ".." by text: "sub\\..\\main.c" is main.c beside sub,
 * wherever a link named sub leads. Drops each "name/.." of `path` in place;
 * a ".." with no name before it stays. The new length. */
static size_t drop_dot_dots(char *path, size_t length)
{
    /* path[0, out) is the text kept so far: "", "/", or parts between
     * slashes with none at the end. It never passes the part being read. */
    size_t out = 0;
    for (size_t start = 0; start <= length;) {
        size_t stop = start;
        while (stop < length && path[stop] != '/')
            ++stop;
        size_t size = stop - start;
        int root = out == 1 && path[0] == '/';
        size_t last = out;
        while (last > 0 && path[last - 1] != '/')
            --last;
        int last_up = out - last == 2 && path[last] == '.' && path[last + 1] == '.';
        if (start == 0 && size == 0) {
            path[out++] = '/'; /* the root */
        } else if (size == 2 && path[start] == '.' && path[start + 1] == '.' && out > 0 && !last_up) {
            if (!root) /* "name/.." goes, with the slash before it; "/.." is "/" */
                out = last > 1 ? last - 1 : last;
        } else {
            if (out > 0 && !root)
                path[out++] = '/';
            memmove(path + out, path + start, size);
            out += size;
        }
        start = stop + 1;
    }
    if (out == 0)
        path[out++] = '.'; /* "sub\\.." is the folder itself */
    path[out] = '\0';
    return out;
}

enum winname_found winname_find(const char *path, char *found, char *other, int new_file)
{
    if (winname_exists(path))
        return WINNAME_NONE;
    size_t length = strlen(path);
    int changed = 0;
    for (size_t i = 0; i <= length; ++i) {
        found[i] = path[i] == '\\' ? '/' : path[i];
        changed |= path[i] == '\\';
    }
    /* A Windows path: its parts are read from the text, ".." included. */
    char *text = NULL;
    if (changed && strstr(found, "..")) {
        length = drop_dot_dots(found, length);
        if (!(text = malloc(length + 1)))
            return WINNAME_NONE;
        memcpy(text, found, length + 1);
        path = text;
    }
    enum winname_found answer = changed && winname_exists(found) ? WINNAME_ONE : walk(path, length, found, other,
                                                                                       new_file, changed);
    free(text);
    return answer;
}
