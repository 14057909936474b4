@ Linked in for a project that names gba_mb.specs, as a multiboot game of the
@ devkitARM era does: the mark that makes our linker script lay the game out
@ for EWRAM, as the game's own __gba_multiboot would.
    .section .rodata.gba_multiboot, "a", %progbits
    .align  2
    .global __gba_multiboot
__gba_multiboot:
    .word   1
