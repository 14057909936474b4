/* Starfield Garden: a splash in mode 3 and a V-blank handler through
   IntrTable. Kept as it was written on a DOS disk: the header is named
   TYPES.H and included as such, the splash data lives in EXTRA\SPLASH.C. */
#include "TYPES.H"
#include "extra\splash.c"

typedef void (*IntrFuncp)(void);

static volatile u32 vblanks;

static void VblankIntr(void)
{
    vblanks++;
    INTR_CHECK |= INT_VBLANK;
}

static void IntrDummy(void)
{
}

const IntrFuncp IntrTable[14] = {
    VblankIntr, IntrDummy, IntrDummy, IntrDummy, IntrDummy, IntrDummy, IntrDummy,
    IntrDummy,  IntrDummy, IntrDummy, IntrDummy, IntrDummy, IntrDummy, IntrDummy,
};

static void VBlankIntrWait(void)
{
#ifdef __thumb__
    __asm__ volatile("swi 5" ::: "r0", "r1", "r2", "r3", "memory");
#else
    __asm__ volatile("swi 0x50000" ::: "r0", "r1", "r2", "r3", "memory");
#endif
}

static u32 draw_splash(void)
{
    u32 sum = 0, y = 0, band, row, x;
    for (band = 0; band < 8; band++) {
        for (row = 0; row < splash_rows[band]; row++, y++)
            for (x = 0; x < SCREEN_W; x++)
                VRAM[y * SCREEN_W + x] = splash_colours[band];
        sum += splash_colours[band] * splash_rows[band];
    }
    return sum;
}

int main(void)
{
    u32 sum, frame;
    RECORD_AT->magic = 0x31434B56;
    RECORD_AT->status = 0;
    REG_DISPCNT = MODE_3 | BG2_ON;
    sum = draw_splash();

    REG_DISPSTAT |= VBLANK_IRQ;
    REG_IE = INT_VBLANK;
    REG_IME = 1;
    for (frame = 0; frame < 30; frame++)
        VBlankIntrWait();
    /* Thirty waits, thirty V-blanks counted by the handler. */
    RECORD_AT->value = sum + (vblanks >= 30 ? 30 : vblanks);
    RECORD_AT->status = 1;
    for (;;)
        VBlankIntrWait();
}
