/* The Windows-name rule's questions to a POSIX system: lstat, and folder
 * listings kept between lookups. */
#include "winname_platform.h"

#include <pthread.h>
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
            it->inode == status.st_ino && it->stamp.tv_sec == status.st_mtim.tv_sec &&
            it->stamp.tv_nsec == status.st_mtim.tv_nsec)
            count = winname_fitting(it->names, it->size, part, length, first, second);
    }
    pthread_mutex_unlock(&kept_lock);
    if (count >= 0)
        return count;
    size_t size;
    char *names = winname_read_names(path, &size);
    if (!names)
        return 0;
    count = winname_fitting(names, size, part, length, first, second);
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
