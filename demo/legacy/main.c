// Quendrix, first edition: written for DevKit Advance. The start-up code
// calls AgbMain and dispatches interrupts through IntrTable; the game brings
// its own register names, waits for V-blank in the BIOS and keeps a record in
// EWRAM of what it counted and computed.
#include "game.h"

typedef void (*IntrFuncp)(void);

static void VblankIntr(void)
{
    RECORD->vblanks++;
    INTR_CHECK |= INT_VBLANK;
}

static void Timer2Intr(void)
{
    RECORD->ticks++;
    music_tick();
    INTR_CHECK |= INT_TIMER2;
}

static void IntrDummy(void)
{
}

// One entry per IE/IF bit: V-blank, H-blank, V-count, timers 0-3, serial,
// DMA 0-3, keypad, game pak.
const IntrFuncp IntrTable[INTR_COUNT] = {
    VblankIntr, IntrDummy, IntrDummy, IntrDummy, IntrDummy, Timer2Intr, IntrDummy,
    IntrDummy,  IntrDummy, IntrDummy, IntrDummy, IntrDummy, IntrDummy,  IntrDummy,
};

// BIOS call 5: sleeps until the V-blank handler has set its bit in INTR_CHECK.
static void VBlankIntrWait(void)
{
#ifdef __thumb__
    __asm__ volatile("swi 5" ::: "r0", "r1", "r2", "r3", "memory");
#else
    __asm__ volatile("swi 0x50000" ::: "r0", "r1", "r2", "r3", "memory");
#endif
}

static void compute(void)
{
    u32 pc;
    RECORD->length = vector_length(300, 400, &pc);
    RECORD->length_pc = pc;

    overlay_load(0);
    RECORD->squares = sum_of_squares(100, &pc);
    RECORD->squares_pc = pc;
    overlay_load(1);
    RECORD->fibonacci = fibonacci(30, &pc);
    RECORD->fibonacci_pc = pc;
    RECORD->slot = (u32)__ewram_overlay_start;

    RECORD->strcmpi_checks = strcmpi_checks();
}

void AgbMain(void)
{
    REG_DISPCNT = FORCE_BLANK;
    RECORD->magic = RECORD_MAGIC;
    RECORD->status = RUNNING;
    RECORD->vblanks = RECORD->ticks = RECORD->turns = 0;
    compute();

    int level = level_find("LEVEL1");
    RECORD->level = level;
    if (level < 0) {
        BG_PALETTE[0] = RGB(31, 0, 0); // a red screen: the level table is broken
        REG_DISPCNT = MODE_0;
        RECORD->status = NO_LEVEL;
        for (;;)
            ;
    }
    backgrounds_load();
    level_draw(level);
    objects_init();
    sound_init();
    REG_BG0CNT = LEVEL_SCREENBLOCK << 8;
    REG_DISPCNT = MODE_0 | BG0_ON | OBJ_ON | OBJ_1D_MAP;

    REG_DISPSTAT |= VBLANK_IRQ;
    REG_TM2CNT_L = 0x10000 - 256; // 16384 Hz / 256: 64 ticks a second
    REG_TM2CNT_H = TIMER_START | TIMER_IRQ | TIMER_1024;
    REG_IE = INT_VBLANK | INT_TIMER2;
    REG_IME = 1;
    RECORD->status = SHOWN;

    for (;;) {
        VBlankIntrWait();
        objects_commit();
        RECORD->turns++;
        RECORD->notes = music_notes_played();
    }
}
