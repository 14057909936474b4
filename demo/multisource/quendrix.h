// Quendrix, multi-source edition: the hardware registers and the parts each
// source file contributes.
#ifndef QUENDRIX_H
#define QUENDRIX_H

#include <stdint.h>

#define REG16(address) (*(volatile uint16_t *)(address))

#define REG_DISPCNT REG16(0x04000000)
#define REG_VCOUNT REG16(0x04000006)
#define REG_BG0CNT REG16(0x04000008)
#define BG_PALETTE ((volatile uint16_t *)0x05000000)
#define OBJ_PALETTE ((volatile uint16_t *)0x05000200)
#define BG_TILES ((volatile uint16_t *)0x06000000)
#define OBJ_TILES ((volatile uint16_t *)0x06010000)
#define OAM ((volatile uint16_t *)0x07000000)

#define LEVEL_SCREENBLOCK 30
#define SCREENBLOCK(n) ((volatile uint16_t *)(0x06000000 + (n) * 0x800))

#define RGB15(r, g, b) ((r) | (g) << 5 | (b) << 10)

// backgrounds.c: palette and tiles of background 0
enum { TILE_EMPTY, TILE_BRICK, TILE_FLOOR, TILE_LADDER, TILE_COUNT };
#define WALL_COLOUR RGB15(24, 6, 2)
void backgrounds_load(void);

// l1.c: level 1, drawn as a map into LEVEL_SCREENBLOCK
void level_draw(void);

// allobjs.c: sprite graphics and the OAM copy written each vertical blank
#define BALL_COLOUR RGB15(31, 31, 0)
struct object {
    uint16_t attr0, attr1, attr2, affine;
};
extern struct object objects[128];
void objects_init(void);
void objects_commit(void);

// rotostuff.c: a rotating, scaled sprite
void rotator_init(void);
void rotator_update(unsigned frame);
unsigned rotator_angle(void);

// sounds.c: the sound unit and a square wave tone
void sound_init(void);
void sound_tone(uint16_t rate);
void sound_blip(void);

// music.c: a short tune played one note every few frames
void music_start(void);
void music_tick(void);
unsigned music_notes_played(void);

#endif
