/* Reading a GBFS archive appended to the cartridge, with the names games of
   the DevKit Advance era call. Linked by default: no library option needed.
   An archive is found on a 256-byte step; its directory is sorted by name. */
#ifndef GBFS_H
#define GBFS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GBFS_FILE {
    char magic[16];     /* "PinEightGBFS\r\n\032\n" */
    uint32_t total_len; /* the whole archive, header included */
    uint16_t dir_off;   /* where the directory starts */
    uint16_t dir_nmemb; /* entries in the directory */
    char reserved[8];
} GBFS_FILE;

typedef struct GBFS_ENTRY {
    char name[24];        /* NUL-padded; no NUL when 24 characters long */
    uint32_t len;
    uint32_t data_offset; /* from the start of the archive */
} GBFS_ENTRY;

/* The first archive at or after start (rounded up to 256 bytes), before the
   end of ROM, or of EWRAM when start is in EWRAM; NULL if there is none. */
const GBFS_FILE *find_first_gbfs_file(const void *start);
/* Just past the archive: where to look for the next one. */
const void *skip_gbfs_file(const GBFS_FILE *file);
/* The object of that name (up to 24 characters), its length in *len when len
   is not NULL; NULL when there is none. */
const void *gbfs_get_obj(const GBFS_FILE *file, const char *name, uint32_t *len);
/* The n-th object in name order; its name in name (25 bytes: up to 24
   characters and a NUL) when name is not NULL. */
const void *gbfs_get_nth_obj(const GBFS_FILE *file, size_t n, char *name, uint32_t *len);
/* Copies the named object to dst; dst, or NULL when there is no such object. */
void *gbfs_copy_obj(void *dst, const GBFS_FILE *file, const char *name);
size_t gbfs_count_objs(const GBFS_FILE *file);

#ifdef __cplusplus
}
#endif
#endif
