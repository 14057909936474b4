// Rotation and scaling of sprites and backgrounds.
#include "game.h"

void rotation_update(void)
{
}
