/* Write beside, then rename over the target, for drive C's host programs: a
 * reader (make, ld) finds the old file or the whole new one, never a part. */
#ifndef VORNAKIT_REPLACE_H
#define VORNAKIT_REPLACE_H

#include <stddef.h>
#include <sys/types.h>

/* Puts `size` bytes of `data` in place of `file`, with permissions `mode`,
 * through a new file beside it. The signals that would end us are held back
 * meanwhile, so no temporary outlives us. 0, or -1 with errno set and
 * `file` as it was. */
int replace_file(const char *file, const void *data, size_t size, mode_t mode);

#endif
