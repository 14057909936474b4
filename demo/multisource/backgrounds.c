// Background 0's palette and tiles: bricks, a floor and a ladder.
#include "quendrix.h"

static const uint16_t palette[] = {
    RGB15(2, 2, 8),    // 0 backdrop
    WALL_COLOUR,       // 1 brick
    RGB15(12, 12, 12), // 2 mortar
    RGB15(6, 18, 6),   // 3 floor top
    RGB15(10, 6, 2),   // 4 floor body
    RGB15(20, 14, 6),  // 5 ladder wood
};

// One row of eight 4-bit pixels, left pixel in the low nibble.
#define ROW(a, b, c, d, e, f, g, h) \
    ((a) | (b) << 4 | (c) << 8 | (d) << 12 | (e) << 16 | (f) << 20 | (g) << 24 | (uint32_t)(h) << 28)

static const uint32_t tiles[TILE_COUNT][8] = {
    [TILE_EMPTY] = {0},
    [TILE_BRICK] = {
        ROW(1, 1, 1, 1, 1, 1, 1, 2), ROW(1, 1, 1, 1, 1, 1, 1, 2),
        ROW(1, 1, 1, 1, 1, 1, 1, 2), ROW(2, 2, 2, 2, 2, 2, 2, 2),
        ROW(1, 1, 1, 2, 1, 1, 1, 1), ROW(1, 1, 1, 2, 1, 1, 1, 1),
        ROW(1, 1, 1, 2, 1, 1, 1, 1), ROW(2, 2, 2, 2, 2, 2, 2, 2),
    },
    [TILE_FLOOR] = {
        ROW(3, 3, 3, 3, 3, 3, 3, 3), ROW(3, 3, 3, 3, 3, 3, 3, 3),
        ROW(4, 4, 4, 4, 4, 4, 4, 4), ROW(4, 4, 4, 4, 4, 4, 4, 4),
        ROW(4, 4, 4, 4, 4, 4, 4, 4), ROW(4, 4, 4, 4, 4, 4, 4, 4),
        ROW(4, 4, 4, 4, 4, 4, 4, 4), ROW(4, 4, 4, 4, 4, 4, 4, 4),
    },
    [TILE_LADDER] = {
        ROW(0, 5, 0, 0, 0, 0, 5, 0), ROW(0, 5, 5, 5, 5, 5, 5, 0),
        ROW(0, 5, 0, 0, 0, 0, 5, 0), ROW(0, 5, 0, 0, 0, 0, 5, 0),
        ROW(0, 5, 0, 0, 0, 0, 5, 0), ROW(0, 5, 5, 5, 5, 5, 5, 0),
        ROW(0, 5, 0, 0, 0, 0, 5, 0), ROW(0, 5, 0, 0, 0, 0, 5, 0),
    },
};

void backgrounds_load(void)
{
    for (unsigned i = 0; i < sizeof palette / sizeof palette[0]; ++i)
        BG_PALETTE[i] = palette[i];
    // VRAM takes halfword writes, not bytes.
    const uint16_t *source = (const uint16_t *)tiles;
    for (unsigned i = 0; i < sizeof tiles / 2; ++i)
        BG_TILES[i] = source[i];
}
