@ Start-up code of a GBA cartridge. The BIOS jumps to 0x08000000 in ARM state.
    .section .crt0, "ax", %progbits
    .arm
    .align 2
    .global _start
_start:
    b       reset

    @ 0x04-0xBF: the cartridge header. The logo stays zero; gbafix fills in
    @ the title, the game code, the version and the complement check.
    .org    0xB2
    .byte   0x96
    .org    0xC0

reset:
    mov     r0, #0x04000000
    mov     r1, #0
    str     r1, [r0, #0x208]        @ IME off until the game sets up its handler

    mov     r0, #0xD2               @ IRQ mode, interrupts masked
    msr     cpsr_c, r0
    ldr     sp, =__sp_irq
    mov     r0, #0xD3               @ supervisor mode
    msr     cpsr_c, r0
    ldr     sp, =__sp_svc
    mov     r0, #0x1F               @ system mode: the game runs here
    msr     cpsr_c, r0
    ldr     sp, =__sp_usr

    ldr     r0, =__iwram_lma
    ldr     r1, =__iwram_start
    ldr     r2, =__iwram_end
    bl      copy_words
    ldr     r0, =__ewram_lma
    ldr     r1, =__ewram_start
    ldr     r2, =__ewram_end
    bl      copy_words
    ldr     r1, =__bss_start
    ldr     r2, =__bss_end
    bl      clear_words
    ldr     r1, =__sbss_start
    ldr     r2, =__sbss_end
    bl      clear_words

    @ ARMv4T has no blx: set lr by hand, then bx so thumb code can be called.
    ldr     r3, =__libc_init_array
    mov     lr, pc
    bx      r3
    mov     r0, #0                  @ argc
    mov     r1, #0                  @ argv
    ldr     r3, =main
    mov     lr, pc
    bx      r3
    ldr     r3, =exit               @ main returned: run the destructors, stop
    bx      r3

@ r0 source, r1 destination, r2 end of destination; word by word.
copy_words:
    cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     copy_words
    bx      lr

@ r1 start, r2 end; word by word.
clear_words:
    mov     r0, #0
1:  cmp     r1, r2
    strlo   r0, [r1], #4
    blo     1b
    bx      lr

    .pool
