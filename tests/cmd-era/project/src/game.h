#ifndef GAME_H
#define GAME_H

#define REG_DISPCNT (*(volatile unsigned short *)0x04000000)
#define BG_PALETTE ((volatile unsigned short *)0x05000000)

/* What each source adds to the value the game reports: one per source, so
   a source left out of the build shows in the value. */
unsigned player_value(void);
unsigned enemy_value(void);
unsigned palette_value(void);

#endif
