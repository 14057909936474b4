// Quendrix, multi-source edition: a tiny GBA demo built from seven sources.
// It draws level 1, spins a sprite, plays a tune and keeps a record in EWRAM
// for tests and debuggers.
#include "quendrix.h"

enum status { RUNNING, SHOWN };

struct record {
    uint32_t magic;  // "VKM1"
    uint32_t status; // enum status
    uint32_t frames; // frames shown since start
    uint32_t notes;  // notes the tune has played
    uint32_t angle;  // the sprite's angle, 256 steps a turn
};
#define RECORD ((volatile struct record *)0x0203FF00)
#define RECORD_MAGIC 0x314D4B56u

static void wait_for_vblank(void)
{
    while (REG_VCOUNT >= 160)
        ;
    while (REG_VCOUNT < 160)
        ;
}

int main(void)
{
    REG_DISPCNT = 0x0080; // forced blank while VRAM fills
    RECORD->magic = RECORD_MAGIC;
    RECORD->status = RUNNING;

    backgrounds_load();
    level_draw();
    objects_init();
    rotator_init();
    sound_init();
    music_start();

    REG_BG0CNT = LEVEL_SCREENBLOCK << 8;
    REG_DISPCNT = 0x0100 | 0x1000 | 0x0040; // BG0, sprites, 1D sprite tiles
    RECORD->status = SHOWN;

    for (unsigned frame = 0;; ++frame) {
        wait_for_vblank();
        objects_commit();
        rotator_update(frame);
        music_tick();
        RECORD->frames = frame + 1;
        RECORD->notes = music_notes_played();
        RECORD->angle = rotator_angle();
    }
}
