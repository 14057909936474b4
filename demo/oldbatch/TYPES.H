/* Types and registers, as the game's own header of the time kept them. */
#ifndef TYPES_H
#define TYPES_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned long u32;
typedef volatile u16 vu16;
typedef volatile u32 vu32;

#define REG_DISPCNT  (*(vu16 *)0x04000000)
#define REG_DISPSTAT (*(vu16 *)0x04000004)
#define REG_IE       (*(vu16 *)0x04000200)
#define REG_IME      (*(vu16 *)0x04000208)
#define INTR_CHECK   (*(vu16 *)0x03007FF8) /* the BIOS's V-blank wait looks here */
#define VRAM         ((vu16 *)0x06000000)

#define MODE_3       0x0003
#define BG2_ON       0x0400
#define VBLANK_IRQ   0x0008
#define INT_VBLANK   0x0001

#define RGB(r, g, b) ((r) | (g) << 5 | (b) << 10)
#define SCREEN_W 240
#define SCREEN_H 160

/* What the game reports, where the test tools look. */
typedef struct {
    u32 magic;  /* "VKC1" */
    u32 status; /* 1 once the splash is drawn and V-blanks are counted */
    u32 value;  /* the splash's checksum plus the V-blanks seen, capped */
} RECORD;
#define RECORD_AT ((volatile RECORD *)0x0203FF00)

#endif
