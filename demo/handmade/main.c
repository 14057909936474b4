// A cartridge put together by hand: our own crt0.s and lnkscript, thumb code
// in ROM calling ARM code that lnkscript places in IWRAM (fast.iwram.c).
// Draws three rectangles in mode 3 and keeps a record in EWRAM.
typedef unsigned short u16;
typedef unsigned long u32;

#define REG_DISPCNT  (*(volatile u16 *)0x04000000)
#define REG_DISPSTAT (*(volatile u16 *)0x04000004)
#define REG_IE       (*(volatile u16 *)0x04000200)
#define REG_IME      (*(volatile u16 *)0x04000208)

#define RGB(r, g, b) ((r) | (g) << 5 | (b) << 10)

struct record {
    u32 magic;    // "VKH1"
    u32 status;   // 1 once the picture is drawn
    u32 vblanks;  // counted by crt0.s's interrupt handler
    u32 turns;    // main loop turns, one per VBlankIntrWait
    u32 data;     // an initialised variable, as crt0.s copied it
    u32 fill_pc;  // where fill_rect ran
    u32 filled;   // pixels fill_rect wrote
};
#define RECORD ((volatile struct record *)0x0203FF00)

// fast.iwram.c: in IWRAM, out of a branch's reach from ROM
__attribute__((long_call)) u32 fill_rect(int x, int y, int w, int h, u16 colour, u32 *pc);

volatile u32 vblanks; // crt0.s counts here
u32 data = 0x600DDA7A;

int main(void)
{
    REG_DISPCNT = 0x0080; // forced blank while drawing
    RECORD->magic = 0x31484B56;
    RECORD->data = data;

    u32 pc, filled = 0;
    filled += fill_rect(0, 0, 240, 160, RGB(4, 4, 16), &pc);
    filled += fill_rect(16, 16, 64, 48, RGB(31, 16, 0), &pc);
    filled += fill_rect(160, 96, 64, 48, RGB(0, 24, 8), &pc);
    RECORD->filled = filled;
    RECORD->fill_pc = pc;

    REG_DISPCNT = 0x0403; // mode 3, background 2
    RECORD->status = 1;
    REG_DISPSTAT |= 0x0008;
    REG_IE = 0x0001;
    REG_IME = 1;
    for (;;) {
        __asm__ volatile("swi 5" ::: "r0", "r1", "r2", "r3", "memory"); // VBlankIntrWait
        RECORD->vblanks = vblanks;
        RECORD->turns++;
    }
}
