// Palettes and tiles of the backgrounds.
#include "game.h"

void backgrounds_load(void)
{
    BG_PALETTE[0] = 4 | 14 << 5 | 24 << 10; // backdrop, BGR555
}
