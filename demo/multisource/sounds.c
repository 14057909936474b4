// The sound unit: master enable, both speakers, and square wave channels 1
// (the tune) and 2 (a blip at start).
#include "quendrix.h"

#define REG_SOUND1CNT_L REG16(0x04000060)
#define REG_SOUND1CNT_H REG16(0x04000062)
#define REG_SOUND1CNT_X REG16(0x04000064)
#define REG_SOUND2CNT_L REG16(0x04000068)
#define REG_SOUND2CNT_H REG16(0x0400006C)
#define REG_SOUNDCNT_L REG16(0x04000080)
#define REG_SOUNDCNT_H REG16(0x04000082)
#define REG_SOUNDCNT_X REG16(0x04000084)

#define RESTART 0x8000

void sound_init(void)
{
    REG_SOUNDCNT_X = 0x0080; // master enable first: the others ignore writes while off
    REG_SOUNDCNT_L = 0xFF77; // channels 1-4 on both sides, full volume
    REG_SOUNDCNT_H = 0x0002; // square/noise channels at 100%
    REG_SOUND1CNT_L = 0x0008; // no sweep
    sound_blip();
}

// Channel 1: half duty, volume 12 fading slowly; rate = 2048 - 131072 / Hz.
void sound_tone(uint16_t rate)
{
    REG_SOUND1CNT_H = 12 << 12 | 3 << 8 | 2 << 6;
    REG_SOUND1CNT_X = RESTART | (rate & 0x07FF);
}

// Channel 2: a short high blip with a quick fade.
void sound_blip(void)
{
    REG_SOUND2CNT_L = 15 << 12 | 1 << 8 | 1 << 6;
    REG_SOUND2CNT_H = RESTART | 1900;
}
