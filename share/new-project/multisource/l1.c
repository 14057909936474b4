// Level 1: its map goes here.
#include "game.h"

void level1_draw(void)
{
}
