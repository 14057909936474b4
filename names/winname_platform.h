/* What the Windows-name rule (winname.c) asks of the system it runs on:
 * winname_posix.c and winname_windows.c answer. */
#ifndef VORNAKIT_WINNAME_PLATFORM_H
#define VORNAKIT_WINNAME_PLATFORM_H

#include <stddef.h>

/* Nonzero when `path` names something, a dangling link included. */
int winname_exists(const char *path);

/* How many names (2 at most) in the folder `path` equal `part` (`length`
 * bytes) ignoring case; the first is copied to `first`, the next to
 * `second`. 0 when the folder cannot be read. */
int winname_folder_fits(const char *path, const char *part, size_t length, char *first,
                        char *second);

/* Shared by both: counts the fitting names of a NUL-separated block of
 * `size` bytes, as above. */
int winname_fitting(const char *names, size_t size, const char *part, size_t length, char *first,
                    char *second);

/* A folder's names as one NUL-separated block (malloc'd); NULL when it
 * cannot be read. */
char *winname_read_names(const char *path, size_t *size);

#endif
