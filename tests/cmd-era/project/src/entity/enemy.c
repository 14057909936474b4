/*
 * Adds the fixed 0x0030 to the value the game reports.
 */
#include "game.h"

unsigned enemy_value(void)
{
    return 0x0030;
}
