// The GBFS reader games call (see include/gbfs.h).
#include <gbfs.h>
#include <string.h>

static const char magic[16] = "PinEightGBFS\r\n\032\n";

const GBFS_FILE *find_first_gbfs_file(const void *start)
{
    uintptr_t at = ((uintptr_t)start + 255) & ~(uintptr_t)255;
    // A multiboot game scans its copy in EWRAM; anyone else the cartridge.
    uintptr_t limit = at >= 0x02000000 && at < 0x02040000 ? 0x02040000 : 0x0A000000;
    for (; at < limit; at += 256)
        if (memcmp((const void *)at, magic, sizeof magic) == 0)
            return (const GBFS_FILE *)at;
    return NULL;
}

const void *skip_gbfs_file(const GBFS_FILE *file)
{
    return (const char *)file + file->total_len;
}

static const GBFS_ENTRY *directory(const GBFS_FILE *file)
{
    return (const GBFS_ENTRY *)((const char *)file + file->dir_off);
}

// The object's bytes, or NULL when the entry points outside the archive.
static const void *object(const GBFS_FILE *file, const GBFS_ENTRY *entry, uint32_t *len)
{
    if (entry->data_offset > file->total_len || entry->len > file->total_len - entry->data_offset)
        return NULL;
    if (len)
        *len = entry->len;
    return (const char *)file + entry->data_offset;
}

// A name of 24 characters fills its entry with no NUL: compare at most 24
// bytes, and a longer name sorts after it.
static int compare(const char *name, const char *entry)
{
    int order = strncmp(name, entry, sizeof ((GBFS_ENTRY *)0)->name);
    if (order == 0 && strlen(name) > sizeof ((GBFS_ENTRY *)0)->name)
        return 1;
    return order;
}

const void *gbfs_get_obj(const GBFS_FILE *file, const char *name, uint32_t *len)
{
    if (!file || !name)
        return NULL;
    const GBFS_ENTRY *entries = directory(file);
    size_t low = 0, high = file->dir_nmemb;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int order = compare(name, entries[middle].name);
        if (order == 0)
            return object(file, &entries[middle], len);
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return NULL;
}

const void *gbfs_get_nth_obj(const GBFS_FILE *file, size_t n, char *name, uint32_t *len)
{
    if (!file || n >= file->dir_nmemb)
        return NULL;
    const GBFS_ENTRY *entry = &directory(file)[n];
    if (name) {
        memcpy(name, entry->name, sizeof entry->name);
        name[sizeof entry->name] = '\0';
    }
    return object(file, entry, len);
}

void *gbfs_copy_obj(void *dst, const GBFS_FILE *file, const char *name)
{
    uint32_t len;
    const void *data = gbfs_get_obj(file, name, &len);
    if (!data)
        return NULL;
    return memcpy(dst, data, len);
}

size_t gbfs_count_objs(const GBFS_FILE *file)
{
    return file ? file->dir_nmemb : 0;
}
