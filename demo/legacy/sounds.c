// The sound unit: switched on, both speakers, channel 1 for the tune.
#include "game.h"

void sound_init(void)
{
    REG_SOUNDCNT_X = 0x0080; // master enable first: the others ignore writes while off
    REG_SOUNDCNT_L = 0x1177; // channel 1 on both sides, full volume
    REG_SOUNDCNT_H = 0x0002; // square channels at 100%
    REG_SOUND1CNT_L = 0x0008; // no sweep
}

// Half duty, volume 12 fading; rate = 2048 - 131072 / Hz.
void sound_tone(u16 rate)
{
    REG_SOUND1CNT_H = 12 << 12 | 2 << 8 | 2 << 6;
    REG_SOUND1CNT_X = 0x8000 | (rate & 0x07FF);
}
