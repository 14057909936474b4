/* The Windows-name rule's questions to a POSIX system: lstat, and folder
 * listings kept between lookups. */
#include "winname_platform.h"
#include "winname_listing.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

int winname_exists(const char *path)
{
    struct stat status;
    return lstat(path, &status) == 0;
}

/* A compiler driver looks for a dozen files in each of a dozen folders of
 * its own, each a miss, and a project folder may hold thousands of files:
 * each folder is read once, its names indexed by their lower-case form, and
 * the listing kept while the folder's stamps hold. A stamp says nothing of a
 * change made within its own clock tick, so a listing is kept only once the
 * tick of the folder's last change is over: the clock's for stamps with
 * nanoseconds, two seconds for stamps in whole seconds (FAT's). */
#define KEPT 64
static struct listing {
    char *path, *names;
    size_t size;
    unsigned *index; /* offsets into names + 1, by folded hash; 0 free */
    size_t slots;
    dev_t device;
    ino_t inode;
    struct timespec modified, changed;
} kept[KEPT];
static unsigned next_kept;
static pthread_mutex_t kept_lock = PTHREAD_MUTEX_INITIALIZER;

/* Names equal but for ASCII letter case hash alike: each byte with its
 * 0x20 bit set (more names than those share a fold, which costs nothing
 * but a compare). Eight bytes at a time: a folder may hold thousands. */
static size_t folded_hash(const char *name, size_t length)
{
    uint64_t hash = 14695981039346656037u;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        memcpy(&word, name + i, 8);
        hash = (hash ^ (word | 0x2020202020202020u)) * 1099511628211u;
        hash ^= hash >> 29;
    }
    for (; i < length; ++i)
        hash = (hash ^ ((unsigned char)name[i] | 0x20u)) * 1099511628211u;
    hash ^= hash >> 32;
    return (size_t)hash;
}

static unsigned *index_of(const char *names, size_t size, size_t *slots)
{
    size_t count = 0;
    for (const char *name = names; name < names + size; name += strlen(name) + 1)
        ++count;
    size_t room = 16;
    while (room < 2 * count)
        room *= 2;
    unsigned *index = calloc(room, sizeof *index);
    if (!index || size >= 0xffffffffu) {
        free(index);
        return NULL;
    }
    for (const char *name = names; name < names + size;) {
        size_t length = strlen(name);
        size_t at = folded_hash(name, length) & (room - 1);
        while (index[at])
            at = (at + 1) & (room - 1);
        index[at] = (unsigned)(name - names) + 1;
        name += length + 1;
    }
    *slots = room;
    return index;
}

/* The fitting names of a kept listing, through its index. */
static int indexed_fits(const struct listing *it, const char *part, size_t length, char *first, char *second)
{
    int count = 0;
    for (size_t at = folded_hash(part, length) & (it->slots - 1); it->index[at] && count < 2;
         at = (at + 1) & (it->slots - 1)) {
        const char *name = it->names + it->index[at] - 1;
        count += winname_fitting(name, strlen(name) + 1, part, length, count ? second : first, second);
    }
    return count;
}

static int same_time(const struct timespec *a, const struct timespec *b)
{
    return a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

/* Whether the clock tick of `stamp` is over: no change made from now on
 * can carry the same stamp. */
static int tick_over(const struct timespec *stamp)
{
    struct timespec now, tick = {2, 0};
    if (stamp->tv_nsec != 0 && clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0)
        tick = (struct timespec){0, 10000000};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    long long end_ns = (long long)stamp->tv_nsec + tick.tv_nsec;
    time_t end_s = stamp->tv_sec + tick.tv_sec + (time_t)(end_ns / 1000000000);
    end_ns %= 1000000000;
    return now.tv_sec > end_s || (now.tv_sec == end_s && now.tv_nsec > end_ns);
}

int winname_folder_fits(const char *path, const char *part, size_t length, char *first,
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
            it->inode == status.st_ino && same_time(&it->modified, &status.st_mtim) &&
            same_time(&it->changed, &status.st_ctim))
            count = indexed_fits(it, part, length, first, second);
    }
    pthread_mutex_unlock(&kept_lock);
    if (count >= 0)
        return count;
    /* Judged before the folder is read: a change after that carries
     * another stamp, or is in the listing. */
    int keep = tick_over(&status.st_mtim) && tick_over(&status.st_ctim);
    size_t size, slots = 0;
    char *names = winname_read_names(path, &size);
    if (!names)
        return 0;
    count = winname_fitting(names, size, part, length, first, second);
    char *copy = keep ? strdup(path) : NULL;
    unsigned *index = copy ? index_of(names, size, &slots) : NULL;
    if (!index) {
        free(copy);
        free(names);
        return count;
    }
    pthread_mutex_lock(&kept_lock);
    struct listing *it = &kept[next_kept++ % KEPT];
    free(it->path);
    free(it->names);
    free(it->index);
    *it = (struct listing){copy, names, size, index, slots, status.st_dev, status.st_ino, status.st_mtim,
                           status.st_ctim};
    pthread_mutex_unlock(&kept_lock);
    return count;
}

struct winname_listing {
    struct listing it;
};

struct winname_listing *winname_listing_read(const char *path)
{
    struct winname_listing *listing = calloc(1, sizeof *listing);
    size_t size;
    char *names = listing ? winname_read_names(path, &size) : NULL;
    if (names) {
        listing->it.names = names;
        listing->it.size = size;
        listing->it.index = index_of(names, size, &listing->it.slots);
        if (listing->it.index)
            return listing;
    }
    free(names);
    free(listing);
    return NULL;
}

int winname_listing_has(const struct winname_listing *listing, const char *part, size_t length)
{
    const struct listing *it = &listing->it;
    for (size_t at = folded_hash(part, length) & (it->slots - 1); it->index[at]; at = (at + 1) & (it->slots - 1)) {
        const char *name = it->names + it->index[at] - 1;
        if (strncmp(name, part, length) == 0 && name[length] == '\0')
            return 1;
    }
    return 0;
}

int winname_listing_fits(const struct winname_listing *listing, const char *part, size_t length, char *first,
                         char *second)
{
    return indexed_fits(&listing->it, part, length, first, second);
}

void winname_listing_free(struct winname_listing *listing)
{
    if (!listing)
        return;
    free(listing->it.names);
    free(listing->it.index);
    free(listing);
}
