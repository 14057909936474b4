// Quendrix, archive edition: a tiny GBA demo. Its pictures travel in a GBFS
// archive appended to the cartridge; it finds the archive and its files with
// the kit's GBFS reader (<gbfs.h>), unpacks each file with the BIOS and shows
// them on background 0. A record in EWRAM says what it
// found, for tests and debuggers.
#include <gbfs.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define REG_DISPCNT (*(volatile uint16_t *)0x04000000)
#define REG_VCOUNT  (*(volatile uint16_t *)0x04000006)
#define REG_BG0CNT  (*(volatile uint16_t *)0x04000008)
#define BG_PALETTE  ((volatile uint16_t *)0x05000000)
#define CHARBLOCK0  ((uint8_t *)0x06000000)
#define SCREENBLOCK31 ((uint8_t *)0x0600F800)

#define FORCED_BLANK 0x0080
#define SHOW_BG0 0x0100

enum status { RUNNING, SHOWN, NO_ARCHIVE, NO_FILE, BAD_FILE };

struct record {
    uint32_t magic;    // "VKA1"
    uint32_t status;   // enum status
    uint32_t entries;  // objects in the archive found
    uint32_t checksum; // FNV-1a of palette, tiles and map as unpacked
    uint32_t archive;  // offset of the archive in the cartridge
};
#define RECORD ((volatile struct record *)0x0203FF00)
#define RECORD_MAGIC 0x31414B56u

extern const char __rom_end[]; // end of our own image, from the linker script

// BIOS LZ77 decompression: 0x11 writes bytes (work RAM), 0x12 halfwords (VRAM).
static void unpack_wram(const void *source, void *destination)
{
    register const void *r0 __asm__("r0") = source;
    register void *r1 __asm__("r1") = destination;
    __asm__ volatile("swi 0x11" : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "memory");
}

static void unpack_vram(const void *source, void *destination)
{
    register const void *r0 __asm__("r0") = source;
    register void *r1 __asm__("r1") = destination;
    __asm__ volatile("swi 0x12" : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "memory");
}

struct packed {
    const uint8_t *data; // the LZ77 stream, word-aligned as the BIOS needs
    uint32_t size;       // its unpacked size
};

static enum status open_packed(const GBFS_FILE *archive, const char *name, uint32_t limit,
                               struct packed *file)
{
    uint32_t length;
    const uint8_t *data = gbfs_get_obj(archive, name, &length);
    if (!data)
        return NO_FILE;
    if (length < 4 || data[0] != 0x10)
        return BAD_FILE;
    file->size = data[1] | data[2] << 8 | (uint32_t)data[3] << 16;
    if (file->size > limit)
        return BAD_FILE;
    if ((uintptr_t)data & 3) {
        uint8_t *copy = malloc(length);
        if (!copy)
            return BAD_FILE;
        memcpy(copy, data, length);
        data = copy;
    }
    file->data = data;
    return SHOWN;
}

static uint32_t fnv1a(uint32_t hash, const volatile uint8_t *bytes, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

static enum status show_picture(const GBFS_FILE *archive)
{
    struct packed palette, tiles, map;
    enum status status;
    if ((status = open_packed(archive, "palette.lz", 512, &palette)) != SHOWN ||
        (status = open_packed(archive, "tiles.lz", 0xF800, &tiles)) != SHOWN ||
        (status = open_packed(archive, "map.lz", 0x800, &map)) != SHOWN)
        return status;

    // Palette RAM takes no byte writes: unpack to EWRAM, copy halfwords.
    uint16_t *colours = malloc((palette.size + 1) & ~1u);
    if (!colours)
        return BAD_FILE;
    unpack_wram(palette.data, colours);
    for (uint32_t i = 0; i < palette.size / 2; ++i)
        BG_PALETTE[i] = colours[i];
    unpack_vram(tiles.data, CHARBLOCK0);
    unpack_vram(map.data, SCREENBLOCK31);

    uint32_t hash = 2166136261u;
    hash = fnv1a(hash, (const uint8_t *)colours, palette.size);
    hash = fnv1a(hash, CHARBLOCK0, tiles.size);
    hash = fnv1a(hash, SCREENBLOCK31, map.size);
    RECORD->checksum = hash;
    free(colours);
    return SHOWN;
}

static void wait_for_vblank(void)
{
    while (REG_VCOUNT >= 160)
        ;
    while (REG_VCOUNT < 160)
        ;
}

int main(void)
{
    REG_DISPCNT = FORCED_BLANK;
    RECORD->magic = RECORD_MAGIC;
    RECORD->status = RUNNING;

    enum status status = NO_ARCHIVE;
    // The archive was appended after the image was padded to 256 bytes.
    const GBFS_FILE *archive = find_first_gbfs_file(__rom_end);
    if (archive) {
        RECORD->archive = (uint32_t)((uintptr_t)archive - 0x08000000);
        RECORD->entries = gbfs_count_objs(archive);
        status = show_picture(archive);
    }
    RECORD->status = status;

    if (status == SHOWN) {
        REG_BG0CNT = 31 << 8; // tiles in block 0, map in screen block 31, 16 colours
        REG_DISPCNT = SHOW_BG0;
    } else {
        BG_PALETTE[0] = 31; // a red screen: something is missing
        REG_DISPCNT = 0;
    }
    for (;;)
        wait_for_vblank();
}
