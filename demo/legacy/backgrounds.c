// Background 0: three plain 8x8 tiles, 16 colours each, and their palette.
#include "game.h"

static const u16 palette[] = {0, SKY_COLOUR, WALL_COLOUR, FLOOR_COLOUR};

void backgrounds_load(void)
{
    for (int i = 0; i < 4; ++i)
        BG_PALETTE[i] = palette[i];
    // Tile t is filled with colour t + 1: four pixels to a halfword.
    for (int t = 0; t < TILE_COUNT; ++t)
        for (int i = 0; i < 16; ++i)
            BG_TILES[t * 16 + i] = (t + 1) * 0x1111;
}
