// Level 1: one screen of 30 by 20 tiles.
#include "quendrix.h"

// Twenty rows of thirty characters: '#' brick, '=' floor, 'H' ladder, a space empty.
static const char *const level[20] = {
    "##############################",
    "#                            #",
    "#                            #",
    "#     H                H     #",
    "#=====H===        =====H=====#",
    "#     H                H     #",
    "#     H                H     #",
    "#     H                H     #",
    "#     H     ======     H     #",
    "#     H          H     H     #",
    "#     H          H     H     #",
    "#     H          H     H     #",
    "#=========       H   ========#",
    "#                H           #",
    "#                H           #",
    "#                H           #",
    "#                H           #",
    "#                H           #",
    "#============================#",
    "##############################",
};

// Any character other than those three, the space included, maps to TILE_EMPTY.
static uint16_t tile_of(char c)
{
    switch (c) {
    case '#': return TILE_BRICK;
    case '=': return TILE_FLOOR;
    case 'H': return TILE_LADDER;
    default: return TILE_EMPTY;
    }
}

void level_draw(void)
{
    volatile uint16_t *map = SCREENBLOCK(LEVEL_SCREENBLOCK);
    // Every entry of the 32 by 32 map is written: cells past column 30 or row 20 become
    // TILE_EMPTY, so none is left unwritten.
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 32; ++x)
            map[y * 32 + x] = y < 20 && x < 30 ? tile_of(level[y][x]) : TILE_EMPTY;
}
