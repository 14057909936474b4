@ Start-up code of a GBA cartridge, as DevKit Advance's did it: header,
@ stacks per CPU mode, a multiboot game copied to EWRAM, RAM sections copied
@ and cleared, the interrupt handler installed, constructors, then
@ main(0, 0), or AgbMain when the game has no main. Returning restarts.
@ The BIOS jumps to 0x08000000 in ARM state.
    .section .crt0, "ax", %progbits
    .arm
    .align 2
    .global _start
_start:
    b       reset

    @ 0x04-0xBF: the cartridge header. gbafix writes the title, the game code,
    @ the version and the complement check; the logo is here already, so an
    @ image that has not been through gbafix yet still carries it.
    .byte   0x24,0xFF,0xAE,0x51,0x69,0x9A,0xA2,0x21,0x3D,0x84,0x82,0x0A
    .byte   0x84,0xE4,0x09,0xAD,0x11,0x24,0x8B,0x98,0xC0,0x81,0x7F,0x21
    .byte   0xA3,0x52,0xBE,0x19,0x93,0x09,0xCE,0x20,0x10,0x46,0x4A,0x4A
    .byte   0xF8,0x27,0x31,0xEC,0x58,0xC7,0xE8,0x33,0x82,0xE3,0xCE,0xBF
    .byte   0x85,0xF4,0xDF,0x94,0xCE,0x4B,0x09,0xC1,0x94,0x56,0x8A,0xC0
    .byte   0x13,0x72,0xA7,0xFC,0x9F,0x84,0x4D,0x73,0xA3,0xCA,0x9A,0x61
    .byte   0x58,0x97,0xA3,0x27,0xFC,0x03,0x98,0x76,0x23,0x1D,0xC7,0x61
    .byte   0x03,0x04,0xAE,0x56,0xBF,0x38,0x84,0x00,0x40,0xA7,0x0E,0xFD
    .byte   0xFF,0x52,0xFE,0x03,0x6F,0x95,0x30,0xF1,0x97,0xFB,0xC0,0x85
    .byte   0x60,0xD6,0x80,0x25,0xA9,0x63,0xBE,0x03,0x01,0x4E,0x38,0xE2
    .byte   0xF9,0xA2,0x34,0xFF,0xBB,0x3E,0x03,0x44,0x78,0x00,0x90,0xCB
    .byte   0x88,0x11,0x3A,0x94,0x65,0xC0,0x7C,0x63,0x87,0xF0,0x3C,0xAF
    .byte   0xD6,0x25,0xE4,0x8B,0x38,0x0A,0xAC,0x72,0x21,0xD4,0xF8,0x07
    .org    0xB2
    .byte   0x96
    .org    0xC0

reset:
    mov     r0, #0x04000000
    mov     r1, #0
    str     r1, [r0, #0x208]        @ IME off until the handler is in place

    @ A multiboot game started from the cartridge: copy 256 KiB to EWRAM
    @ and go on there. Until the jump, only position-independent code.
    ldr     r0, =__text_start
    cmp     r0, #0x08000000
    bhs     1f
    cmp     pc, #0x08000000
    blo     1f
    mov     r1, #0x08000000
    add     r2, r0, #0x40000
2:  ldmia   r1!, {r3-r10}
    stmia   r0!, {r3-r10}
    cmp     r0, r2
    blo     2b
    ldr     pc, =1f
1:
    mov     r0, #0xD2               @ IRQ mode, interrupts masked
    msr     cpsr_c, r0
    ldr     sp, =__sp_irq
    mov     r0, #0xD3               @ supervisor mode
    msr     cpsr_c, r0
    ldr     sp, =__sp_svc
    mov     r0, #0x1F               @ system mode: the game runs here
    msr     cpsr_c, r0
    ldr     sp, =__sp_usr

    adr     r6, ram_sections
    mov     r7, #3
7:  ldmia   r6!, {r0-r2}
    bl      copy_words
    subs    r7, r7, #1
    bne     7b
    ldmia   r6!, {r1, r2}
    bl      clear_words
    ldmia   r6!, {r1, r2}
    bl      clear_words

    @ The BIOS calls what 0x03007FFC holds on every interrupt; a game with
    @ neither IntrTable nor InterruptProcess installs its own.
    ldr     r0, =__gba_intr_handler
    cmp     r0, #0
    ldrne   r1, =0x03007FFC
    strne   r0, [r1]

    @ Constructors. ARMv4T has no blx: set lr by hand, then bx, so thumb
    @ code can be called.
    ldr     r4, =__preinit_array_start
    ldr     r5, =__init_array_end
3:  cmp     r4, r5
    bhs     4f
    ldr     r3, [r4], #4
    mov     lr, pc
    bx      r3
    b       3b
4:
    .weak   main
    .weak   AgbMain
    mov     r0, #0                  @ argc
    mov     r1, #0                  @ argv
    ldr     r3, =main
    cmp     r3, #0
    ldreq   r3, =AgbMain
    mov     lr, pc
    bx      r3
    b       reset                   @ the game returned: start it again

@ Copied from ROM: source, destination, end of destination.
ram_sections:
    .word   __iwram_lma, __iwram_start, __iwram_end
    .word   __data_lma, __data_start, __data_end
    .word   __ewram_lma, __ewram_start, __ewram_end
@ Cleared: start, end.
    .word   __bss_start, __bss_end
    .word   __sbss_start, __sbss_end

@ r0 source, r1 destination, r2 end of destination; word by word.
copy_words:
    cmp     r0, r1                  @ already in place (a multiboot game's EWRAM)
    bxeq    lr
5:  cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     5b
    bx      lr

@ r1 start, r2 end; word by word.
clear_words:
    mov     r0, #0
6:  cmp     r1, r2
    strlo   r0, [r1], #4
    blo     6b
    bx      lr

    .pool
