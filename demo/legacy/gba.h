// The hardware as this game names it: addresses from the GBA's memory map,
// written out here rather than taken from a kit's header.
#ifndef GBA_H
#define GBA_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned long u32;
typedef signed short s16;
typedef signed long s32;

#define REG_DISPCNT  (*(volatile u16 *)0x04000000)
#define REG_DISPSTAT (*(volatile u16 *)0x04000004)
#define REG_VCOUNT   (*(volatile u16 *)0x04000006)
#define REG_BG0CNT   (*(volatile u16 *)0x04000008)

#define REG_SOUND1CNT_L (*(volatile u16 *)0x04000060)
#define REG_SOUND1CNT_H (*(volatile u16 *)0x04000062)
#define REG_SOUND1CNT_X (*(volatile u16 *)0x04000064)
#define REG_SOUNDCNT_L  (*(volatile u16 *)0x04000080)
#define REG_SOUNDCNT_H  (*(volatile u16 *)0x04000082)
#define REG_SOUNDCNT_X  (*(volatile u16 *)0x04000084)

#define REG_TM2CNT_L (*(volatile u16 *)0x04000108)
#define REG_TM2CNT_H (*(volatile u16 *)0x0400010A)

#define REG_IE  (*(volatile u16 *)0x04000200)
#define REG_IF  (*(volatile u16 *)0x04000202)
#define REG_IME (*(volatile u16 *)0x04000208)

// The BIOS's own copy of the acknowledged interrupts: IntrWait and
// VBlankIntrWait return once a handler has set the bit they wait for.
#define INTR_CHECK (*(volatile u16 *)0x03007FF8)

#define BG_PALETTE  ((volatile u16 *)0x05000000)
#define OBJ_PALETTE ((volatile u16 *)0x05000200)
#define BG_TILES    ((volatile u16 *)0x06000000)
#define OBJ_TILES   ((volatile u16 *)0x06010000)
#define SCREENBLOCK(n) ((volatile u16 *)(0x06000000 + (n) * 0x800))
#define OAM         ((volatile u16 *)0x07000000)

#define MODE_0       0x0000
#define OBJ_1D_MAP   0x0040
#define FORCE_BLANK  0x0080
#define BG0_ON       0x0100
#define OBJ_ON       0x1000
#define VBLANK_IRQ   0x0008 // in DISPSTAT

#define TIMER_1024   0x0003
#define TIMER_IRQ    0x0040
#define TIMER_START  0x0080

// IE/IF bits, in the order of IntrTable's entries.
#define INT_VBLANK  0x0001
#define INT_TIMER2  0x0020
#define INTR_COUNT  14

#define RGB(r, g, b) ((r) | (g) << 5 | (b) << 10)

// Code copied to IWRAM by the start-up code; called from ROM through a
// register, since IWRAM is out of a branch's reach.
#define CODE_IN_IWRAM __attribute__((section(".iwram"), long_call))
// Code the game copies into the shared EWRAM slot itself before calling it.
#define CODE_IN_OVERLAY(n) __attribute__((section(".ewram" #n), long_call, noinline))

#endif
