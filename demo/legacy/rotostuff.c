// Fixed-point maths for things that turn. The square root runs in a tight
// loop, so it lives in IWRAM: 32-bit, no wait states.
#include "game.h"

CODE_IN_IWRAM u32 vector_length(s32 x, s32 y, u32 *pc)
{
    u32 here;
    __asm__("mov %0, pc" : "=r"(here));
    *pc = here;

    u32 square = (u32)(x * x + y * y), root = 0;
    for (u32 bit = 1u << 30; bit; bit >>= 2) {
        if (square >= root + bit) {
            square -= root + bit;
            root = root >> 1 | bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}
