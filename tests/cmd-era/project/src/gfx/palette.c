/*
 * Adds the fixed 0x0004 to the value the game reports.
 */
#include "game.h"

unsigned palette_value(void)
{
    return 0x0004;
}
