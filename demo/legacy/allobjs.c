// Sprites: a 16x16 ball in the middle of the screen, kept in a copy of OAM
// that the main loop writes back after each V-blank.
#include "game.h"

struct object {
    u16 attr0, attr1, attr2, affine;
};
static struct object objects[128];

// 4 bits a pixel: colour 1 in the disc, 2 on its rim, 0 outside.
static u16 ball_quad(int px, int py)
{
    u16 quad = 0;
    for (int i = 0; i < 4; ++i) {
        int dx = 2 * (px + i) + 1 - 16, dy = 2 * py + 1 - 16;
        int d2 = dx * dx + dy * dy;
        quad |= (d2 <= 144 ? 1 : d2 <= 225 ? 2 : 0) << (4 * i);
    }
    return quad;
}

void objects_init(void)
{
    OBJ_PALETTE[1] = BALL_COLOUR;
    OBJ_PALETTE[2] = RGB(20, 10, 0);
    for (int tile = 0; tile < 4; ++tile) // 1D mapping: TL, TR, BL, BR
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; x += 4)
                OBJ_TILES[tile * 16 + y * 2 + x / 4] = ball_quad((tile & 1) * 8 + x, (tile >> 1) * 8 + y);
    for (int i = 0; i < 128; ++i)
        objects[i].attr0 = 0x0200; // hidden
    objects[0].attr0 = 80 - 8;               // square, 16 colours
    objects[0].attr1 = (120 - 8) | 1 << 14;  // 16x16
    objects[0].attr2 = 0;
    objects_commit();
}

void objects_commit(void)
{
    for (int i = 0; i < 128; ++i) {
        OAM[i * 4 + 0] = objects[i].attr0;
        OAM[i * 4 + 1] = objects[i].attr1;
        OAM[i * 4 + 2] = objects[i].attr2;
    }
}
