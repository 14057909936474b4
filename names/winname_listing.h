/* A folder's names read once and indexed by their lower-case form, for a
 * caller that asks many names of one folder at one moment (drive C's check
 * of a compile's answer). POSIX only: winname_posix.c. */
#ifndef VORNAKIT_WINNAME_LISTING_H
#define VORNAKIT_WINNAME_LISTING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct winname_listing;

/* The folder `path` as it is now; NULL when it cannot be read. */
struct winname_listing *winname_listing_read(const char *path);

/* Whether the folder holds `part` (`length` bytes) as written. */
int winname_listing_has(const struct winname_listing *listing, const char *part, size_t length);

/* How many of its names (2 at most) equal `part` ignoring case, the first
 * copied to `first`, the next to `second` (`length` bytes each). */
int winname_listing_fits(const struct winname_listing *listing, const char *part, size_t length, char *first,
                         char *second);

void winname_listing_free(struct winname_listing *listing);

#ifdef __cplusplus
}
#endif

#endif
