// Its name ends in .iwram.c, so lnkscript places its code in IWRAM, where
// ARM code runs at full speed.
typedef unsigned short u16;
typedef unsigned long u32;

#define VRAM ((volatile u16 *)0x06000000)

u32 fill_rect(int x, int y, int w, int h, u16 colour, u32 *pc)
{
    u32 here;
    __asm__("mov %0, pc" : "=r"(here));
    *pc = here;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            VRAM[row * 240 + column] = colour;
    return (u32)w * h;
}
