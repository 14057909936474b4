/* Reports in its record at 0x0203FF00 (magic "VKC1", status 1 once drawn)
   the sum of what each source gives, and shows it as the backdrop. */
#include "game.h"

int main(void)
{
    volatile unsigned *record = (volatile unsigned *)0x0203FF00;
    unsigned value = 0x1000 + player_value() + enemy_value() + palette_value();
    record[0] = 0x31434B56;
    record[2] = value;
    REG_DISPCNT = 0; /* mode 0, no layers: the backdrop fills the screen */
    BG_PALETTE[0] = value & 0x7FFF;
    record[1] = 1;
    for (;;)
        ;
}
