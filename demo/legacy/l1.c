// The levels, found by name whatever its case, as the level select typed it.
#include <string.h> // strcmpi: DevKit Advance's C library had it

#include "game.h"

// Twenty rows of thirty characters, one per visible tile: '#' draws TILE_WALL, '=' TILE_FLOOR and
// anything else TILE_SKY.
static const char *const level1[20] = {
    "##############################",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#.....======.................#",
    "#............................#",
    "#............................#",
    "#..................======....#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#........======..............#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#============================#",
    "#============================#",
    "##############################",
};

// A level's number is its index here; "Title" has no rows, so level_draw gives it an all-sky map.
static const struct {
    const char *name;
    const char *const *rows;
} levels[] = {
    {"Title", 0},
    {"Level1", level1},
};

// Linear search by strcmpi, so "LEVEL1" matches "Level1" and gives 1; -1 when no name matches.
int level_find(const char *name)
{
    for (int i = 0; i < (int)(sizeof levels / sizeof levels[0]); ++i)
        if (strcmpi(levels[i].name, name) == 0)
            return i;
    return -1;
}

void level_draw(int level)
{
    volatile u16 *map = SCREENBLOCK(LEVEL_SCREENBLOCK);
    const char *const *rows = levels[level].rows;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The screenblock is 32 by 32, so the two columns and twelve rows past the level, and
            // every cell of a level without rows, become sky.
            char c = rows && y < 20 && x < 30 ? rows[y][x] : '.';
            map[y * 32 + x] = c == '#' ? TILE_WALL : c == '=' ? TILE_FLOOR : TILE_SKY;
        }
}

// Bit i set when case i came out as it should.
u32 strcmpi_checks(void)
{
    u32 bits = 0;
    // Case folding shows in bit 2: plain strcmp puts 'Z' (0x5A) before 'a' (0x61), but "zebra"
    // sorts after "apple"; bit 3 holds because "level" is a prefix of "level1".
    bits |= (strcmpi("Quendrix", "QUENDRIX") == 0) << 0;
    bits |= (strcmpi("apple", "BANANA") < 0) << 1;
    bits |= (strcmpi("Zebra", "apple") > 0) << 2;
    bits |= (strcmpi("Level", "level1") < 0) << 3;
    return bits;
}
