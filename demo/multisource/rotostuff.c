// A rotating, breathing sprite: object 0 uses affine matrix 0, drawn at double
// size so its corners are not cut off while it turns.
#include "quendrix.h"

// sin(2 pi i / 256) * 256, for the first quarter of a turn.
static const int16_t quarter_sine[65] = {
    0, 6, 13, 19, 25, 31, 38, 44, 50, 56, 62, 68, 74, 80, 86, 92, 98, 104, 109,
    115, 121, 126, 132, 137, 142, 147, 152, 157, 162, 167, 172, 177, 181, 185,
    190, 194, 198, 202, 206, 209, 213, 216, 220, 223, 226, 229, 231, 234, 237,
    239, 241, 243, 245, 247, 248, 250, 251, 252, 253, 254, 255, 255, 256, 256, 256,
};

static int sine(unsigned angle)
{
    angle &= 255;
    if (angle <= 64)
        return quarter_sine[angle];
    if (angle <= 128)
        return quarter_sine[128 - angle];
    return -sine(angle - 128);
}

static int cosine(unsigned angle)
{
    return sine(angle + 64);
}

static unsigned angle;

unsigned rotator_angle(void)
{
    return angle;
}

void rotator_init(void)
{
    // 16x16 square, affine, double size, centred on the screen (120, 80).
    objects[0].attr0 = (80 - 16) | 0x0100 | 0x0200;
    objects[0].attr1 = (120 - 16) | 0 << 9 | 1 << 14;
    objects[0].attr2 = 0;
    rotator_update(0);
}

// The matrix maps screen to texture: the inverse of rotating by angle and
// scaling by 1 + sin/8, in 8.8 fixed point.
void rotator_update(unsigned frame)
{
    angle = (frame * 2) & 255;
    int scale = 256 + sine(frame * 3) / 8;
    int c = cosine(angle) * 256 / scale, s = sine(angle) * 256 / scale;
    objects[0].affine = (uint16_t)c;
    objects[1].affine = (uint16_t)-s;
    objects[2].affine = (uint16_t)s;
    objects[3].affine = (uint16_t)c;
}
