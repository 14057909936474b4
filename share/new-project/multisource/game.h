// What the seven sources of the game share.
#pragma once
#include <stdint.h>

#define REG_DISPCNT (*(volatile uint16_t *)0x04000000)
#define REG_VCOUNT  (*(volatile uint16_t *)0x04000006)
#define BG_PALETTE  ((volatile uint16_t *)0x05000000)

void backgrounds_load(void); // backgrounds.c
void level1_draw(void);      // l1.c
void objects_update(void);   // allobjs.c
void rotation_update(void);  // rotostuff.c
void sounds_start(void);     // sounds.c
void music_update(void);     // music.c
