// Music: one step of the tune each frame.
#include "game.h"

void music_update(void)
{
}
