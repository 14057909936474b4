// A starting point for the archive build. The data files in lz/ travel in a
// GBFS archive that vornakit appends to the cartridge; this game finds it,
// unpacks lz/backdrop.lz (one BGR555 colour) with the BIOS and fills the
// screen with that colour. A red screen means the archive or the file is
// missing.
#include <stdint.h>
#include <string.h>

#define REG_DISPCNT (*(volatile uint16_t *)0x04000000)
#define BG_PALETTE  ((volatile uint16_t *)0x05000000)

struct gbfs_header {
    char magic[16];
    uint32_t length;
    uint16_t directory; // offset of the directory from the header
    uint16_t count;
    uint8_t reserved[8];
};

struct gbfs_entry {
    char name[24];
    uint32_t length;
    uint32_t offset; // from the header
};

extern const char __rom_end__[]; // end of our own image, from the linker script
static const char gbfs_magic[16] = "PinEightGBFS\r\n\x1a\n";

// The image was padded to 256 bytes before the archive was appended.
static const struct gbfs_header *find_archive(void)
{
    uintptr_t at = ((uintptr_t)__rom_end__ + 255) & ~(uintptr_t)255;
    for (; at < 0x0A000000; at += 256)
        if (memcmp((const void *)at, gbfs_magic, sizeof gbfs_magic) == 0)
            return (const struct gbfs_header *)at;
    return NULL;
}

static const uint8_t *find_file(const struct gbfs_header *archive, const char *name, uint32_t *length)
{
    const struct gbfs_entry *entry =
        (const struct gbfs_entry *)((const char *)archive + archive->directory);
    for (unsigned i = 0; i < archive->count; ++i, ++entry)
        if (strncmp(entry->name, name, sizeof entry->name) == 0) {
            *length = entry->length;
            return (const uint8_t *)archive + entry->offset;
        }
    return NULL;
}

// BIOS LZ77UnCompWram. The archive keeps each file on a 16-byte step, so the
// stream is word-aligned as the BIOS needs.
static void unpack(const void *source, void *destination)
{
    register const void *r0 __asm__("r0") = source;
    register void *r1 __asm__("r1") = destination;
    __asm__ volatile("swi 0x11" : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "memory");
}

int main(void)
{
    static uint16_t colour[2] __attribute__((aligned(4)));
    uint16_t backdrop = 31; // red
    uint32_t length;
    const struct gbfs_header *archive = find_archive();
    const uint8_t *packed = archive ? find_file(archive, "backdrop.lz", &length) : NULL;
    // An LZ77 stream (type 0x10) that unpacks to one colour, no more.
    if (packed && length >= 4 && packed[0] == 0x10 && packed[1] == 2 && !packed[2] && !packed[3]) {
        unpack(packed, colour);
        backdrop = colour[0];
    }
    BG_PALETTE[0] = backdrop;
    REG_DISPCNT = 0; // mode 0, no layers: the screen shows colour 0
    for (;;)
        ;
}
