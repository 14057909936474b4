// Sprites: the ball's graphics and palette, and the copy of OAM the game
// edits during a frame and commits in the vertical blank.
#include "quendrix.h"

struct object objects[128];

// A 16x16 ball: a solid disc with a darker rim. 4 bits per pixel, tiles laid
// out one after another (1D mapping): top-left, top-right, bottom-left, bottom-right.
static unsigned ball_pixel(int x, int y)
{
    int dx = 2 * x + 1 - 16, dy = 2 * y + 1 - 16; // twice the distance from the centre
    int d2 = dx * dx + dy * dy;
    return d2 <= 100 ? 1 : d2 <= 196 ? 2 : 0;
}

static void draw_ball(void)
{
    for (int tile = 0; tile < 4; ++tile)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; x += 4) {
                int px = (tile & 1) * 8 + x, py = (tile >> 1) * 8 + y;
                uint16_t quad = 0;
                for (int i = 0; i < 4; ++i)
                    quad |= ball_pixel(px + i, py) << (4 * i);
                OBJ_TILES[tile * 16 + y * 2 + x / 4] = quad;
            }
}

void objects_init(void)
{
    OBJ_PALETTE[1] = BALL_COLOUR;
    OBJ_PALETTE[2] = RGB15(20, 10, 0);
    draw_ball();
    for (unsigned i = 0; i < 128; ++i) {
        objects[i].attr0 = 0x0200; // hidden
        objects[i].attr1 = 0;
        objects[i].attr2 = 0;
    }
    objects_commit();
}

// The affine words live in the fourth halfword of each entry: keep them.
void objects_commit(void)
{
    for (unsigned i = 0; i < 128; ++i) {
        OAM[i * 4 + 0] = objects[i].attr0;
        OAM[i * 4 + 1] = objects[i].attr1;
        OAM[i * 4 + 2] = objects[i].attr2;
        OAM[i * 4 + 3] = objects[i].affine;
    }
}
