// What each source file of the game gives the others.
#ifndef GAME_H
#define GAME_H

#include "gba.h"

// What the game leaves in EWRAM for whoever looks (a debugger, the tests).
struct record {
    u32 magic;          // "VKL1"
    u32 status;         // enum status
    u32 vblanks;        // counted by the V-blank handler
    u32 ticks;          // counted by timer 2's handler, 64 a second
    u32 turns;          // main loop turns, one per VBlankIntrWait
    u32 length;         // vector_length(300, 400), computed in IWRAM
    u32 length_pc;      // where vector_length ran
    u32 squares;        // overlay 0: 1*1 + ... + 100*100
    u32 squares_pc;     // where it ran
    u32 fibonacci;      // overlay 1: the 30th Fibonacci number
    u32 fibonacci_pc;   // where it ran
    u32 slot;           // the overlays' shared address
    u32 level;          // index of "LEVEL1" in the level table, found by strcmpi
    u32 strcmpi_checks; // one bit per strcmpi result that came out right
    u32 notes;          // notes the tune has played
};
enum status { RUNNING, SHOWN, NO_LEVEL };
#define RECORD ((volatile struct record *)0x0203FF00)
#define RECORD_MAGIC 0x314C4B56u

// backgrounds.c: background 0's palette and tiles
enum { TILE_SKY, TILE_WALL, TILE_FLOOR, TILE_COUNT };
#define SKY_COLOUR   RGB(12, 20, 31)
#define WALL_COLOUR  RGB(24, 6, 2)
#define FLOOR_COLOUR RGB(6, 18, 6)
void backgrounds_load(void);

// l1.c: the levels, looked up by name
#define LEVEL_SCREENBLOCK 28
int level_find(const char *name);
void level_draw(int level);
u32 strcmpi_checks(void);

// allobjs.c: the ball sprite and the OAM copy
#define BALL_COLOUR RGB(31, 31, 0)
void objects_init(void);
void objects_commit(void);

// rotostuff.c: fixed-point maths, run from IWRAM
CODE_IN_IWRAM u32 vector_length(s32 x, s32 y, u32 *pc);

// sounds.c: the sound unit and channel 1
void sound_init(void);
void sound_tone(u16 rate);

// music.c: the tune, stepped by timer 2, and the overlay routines
void music_tick(void);
u32 music_notes_played(void);
void overlay_load(int n);
CODE_IN_OVERLAY(0) u32 sum_of_squares(u32 n, u32 *pc);
CODE_IN_OVERLAY(1) u32 fibonacci(u32 n, u32 *pc);
extern u8 __ewram_overlay_start[];

#endif
