// Sound effects.
#include "game.h"

#define REG_SOUNDCNT_X (*(volatile uint16_t *)0x04000084)

void sounds_start(void)
{
    REG_SOUNDCNT_X = 0x0080; // the sound unit on
}
