/*
 * Adds the fixed 0x0200 to the value the game reports.
 */
#include "game.h"

unsigned player_value(void)
{
    return 0x0200;
}
