// Sprites: each frame's object attributes go here.
#include "game.h"

void objects_update(void)
{
}
