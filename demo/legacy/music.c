// The tune, one step every eight ticks of timer 2, and two routines kept as
// EWRAM overlays: both are linked at one address, and the game copies the one
// it needs there from ROM before calling it.
#include "game.h"

enum { REST, C4, E4, G4, C5 };
static const u16 rates[] = {0, 1547, 1650, 1714, 1798};
static const u8 score[] = {C4, E4, G4, C5, REST, G4, E4, REST};

static u32 ticks, played;

void music_tick(void)
{
    if (ticks++ % 8)
        return;
    u8 note = score[ticks / 8 % sizeof score];
    if (note != REST) {
        sound_tone(rates[note]);
        ++played;
    }
}

u32 music_notes_played(void)
{
    return played;
}

// Start and end of each overlay in ROM, from the linker script.
extern u8 __load_start_ewram0[], __load_stop_ewram0[];
extern u8 __load_start_ewram1[], __load_stop_ewram1[];

void overlay_load(int n)
{
    u8 *start = n ? __load_start_ewram1 : __load_start_ewram0;
    u8 *stop = n ? __load_stop_ewram1 : __load_stop_ewram0;
    volatile u32 *to = (volatile u32 *)__ewram_overlay_start;
    for (const u32 *from = (const u32 *)start; from < (const u32 *)stop; ++from)
        *to++ = *from;
}

CODE_IN_OVERLAY(0) u32 sum_of_squares(u32 n, u32 *pc)
{
    u32 here;
    __asm__("mov %0, pc" : "=r"(here));
    *pc = here;
    u32 sum = 0;
    for (u32 i = 1; i <= n; ++i)
        sum += i * i;
    return sum;
}

CODE_IN_OVERLAY(1) u32 fibonacci(u32 n, u32 *pc)
{
    u32 here;
    __asm__("mov %0, pc" : "=r"(here));
    *pc = here;
    u32 a = 0, b = 1;
    while (n--) {
        u32 next = a + b;
        a = b;
        b = next;
    }
    return a;
}
