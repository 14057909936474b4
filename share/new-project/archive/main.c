// A starting point for the archive build. The data files in lz/ travel in a
// GBFS archive that vornakit appends to the cartridge; this game finds it
// with the kit's reader (<gbfs.h>), unpacks lz/backdrop.lz (one BGR555
// colour) with the BIOS and fills the screen with that colour. A red screen
// means the archive or the file is missing.
#include <gbfs.h>
#include <stdint.h>

#define REG_DISPCNT (*(volatile uint16_t *)0x04000000)
#define BG_PALETTE  ((volatile uint16_t *)0x05000000)

extern const char __rom_end[]; // end of our own image: the archive follows it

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
    uint32_t length = 0;
    const GBFS_FILE *archive = find_first_gbfs_file(__rom_end);
    const uint8_t *packed = archive ? gbfs_get_obj(archive, "backdrop.lz", &length) : NULL;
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
