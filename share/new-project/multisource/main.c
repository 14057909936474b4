// A starting point for the multi-source build: vornakit-multisource compiles
// main.c and the six other sources and links them. Each source has one job;
// for now the game only fills the screen with one colour.
#include "game.h"

static void wait_for_vblank(void)
{
    while (REG_VCOUNT >= 160)
        ;
    while (REG_VCOUNT < 160)
        ;
}

int main(void)
{
    backgrounds_load();
    level1_draw();
    sounds_start();
    REG_DISPCNT = 0; // mode 0, no layers yet: the screen shows colour 0
    for (;;) {
        wait_for_vblank();
        objects_update();
        rotation_update();
        music_update();
    }
}
