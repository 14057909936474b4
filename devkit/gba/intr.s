@ The interrupt dispatcher for games that define IntrTable: 14 handlers in the
@ bit order of IE/IF (V-blank, H-blank, V-count, timers 0-3, serial, DMA 0-3,
@ keypad, game pak). It serves the lowest bit set in both IE and IF, acks it
@ in IF, and calls the handler in system mode on the user stack with IME on,
@ so other interrupts can nest; then it restores IME and IRQ mode. Handlers
@ that want IntrWait/VBlankIntrWait to return set their bit in 0x03007FF8.
@ The linker script puts its address at __gba_intr_handler only when the game
@ has an IntrTable; otherwise the section is dropped from the link.
@ The BIOS calls it in ARM state, IRQ mode, with r0-r3, r12 and lr saved.
    .section .gba_intr, "ax", %progbits
    .arm
    .align 2
    .global __gba_intr_dispatch
    @ Weak: a link that keeps the section without IntrTable (the old layout's
    @ crt0.o, linked by ld without --gc-sections) never calls it.
    .weak   IntrTable
__gba_intr_dispatch:
    mov     r3, #0x04000000
    ldr     r2, [r3, #0x200]!       @ IE | IF << 16, r3 = &IE
    and     r1, r2, r2, lsr #16     @ enabled and pending
    movs    r1, r1, lsl #18         @ the 14 interrupt bits
    bxeq    lr                      @ none: nothing to do
    mov     r1, r1, lsr #18
    rsb     r0, r1, #0
    and     r0, r1, r0              @ the lowest one
    strh    r0, [r3, #2]            @ acknowledged in IF
    ldr     r2, =IntrTable
1:  movs    r0, r0, lsr #1          @ its index: count the shifts to carry
    addcc   r2, r2, #4
    bcc     1b
    ldr     r0, [r2]
    cmp     r0, #0
    bxeq    lr

    ldrh    r1, [r3, #8]            @ IME
    mrs     r2, spsr
    stmfd   sp!, {r1-r3, lr}        @ IME, SPSR, &IE, the BIOS's return
    mov     r1, #1
    strh    r1, [r3, #8]            @ IME on: interrupts may nest
    mov     r1, #0x1F               @ system mode, IRQs unmasked
    msr     cpsr_c, r1
    stmfd   sp!, {r4, lr}           @ the game's lr; r4 keeps sp 8-aligned
    mov     lr, pc
    bx      r0
    ldmfd   sp!, {r4, lr}
    mov     r1, #0x92               @ IRQ mode, IRQs masked
    msr     cpsr_c, r1
    ldmfd   sp!, {r1-r3, lr}
    strh    r1, [r3, #8]            @ IME as it was
    msr     spsr_cf, r2
    bx      lr

    .pool
