@ Start-up code of our own, assembled with `as` and linked first: the
@ cartridge header, the stacks, RAM set up from ROM, an interrupt handler,
@ then main.
    .text
    .arm
    .align 2
    .global _start
_start:
    b       start

    @ 0x04-0xBF: the cartridge header, stamped by gbafix.
    .fill   0xB2 - 0x04, 1, 0
    .byte   0x96
    .fill   0xC0 - 0xB3, 1, 0

start:
    mov     r0, #0x12               @ IRQ mode
    msr     cpsr_c, r0
    ldr     sp, =0x03007FA0
    mov     r0, #0x1F               @ system mode: main runs here
    msr     cpsr_c, r0
    ldr     sp, =0x03007F00

    ldr     r0, =__iwram_lma        @ IWRAM code and .data, from ROM
    ldr     r1, =__iwram_start
    ldr     r2, =__iwram_end
1:  cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     1b

    ldr     r1, =__bss_start
    ldr     r2, =__bss_end
    mov     r0, #0
2:  cmp     r1, r2
    strlo   r0, [r1], #4
    blo     2b

    ldr     r0, =0x03007FFC         @ the BIOS calls what is stored here
    ldr     r1, =irq
    str     r1, [r0]

    ldr     r3, =main
    mov     lr, pc
    bx      r3
    b       _start                  @ main returned: start again

@ Called by the BIOS in IRQ mode, r0-r3 and r12 saved. Acknowledges what is
@ pending and enabled, tells the BIOS's IntrWait about it, counts V-blanks.
irq:
    mov     r0, #0x04000000
    add     r0, r0, #0x200
    ldr     r1, [r0]                @ IE in the low half, IF in the high half
    and     r1, r1, r1, lsr #16
    strh    r1, [r0, #2]            @ IF: writing 1 clears
    ldr     r0, =0x03007FF8
    ldrh    r2, [r0]
    orr     r2, r2, r1
    strh    r2, [r0]
    tst     r1, #1
    ldrne   r0, =vblanks
    ldrne   r2, [r0]
    addne   r2, r2, #1
    strne   r2, [r0]
    bx      lr

    .pool
