/* A GBA cartridge, laid out as DevKit Advance laid it out.
   - Code and constants run from ROM at 0x08000000; a game that defines
     __gba_multiboot runs from EWRAM at 0x02000000 instead (the start-up code
     copies it there).
   - .iwram (and the .text of any object whose file name holds "iwram."),
     .data, and .ewram are copied to RAM by the start-up code; .bss and .sbss
     are cleared.
   - Overlays .iwram0-.iwram9 and .ewram0-.ewram9 share one address each; the
     game copies one in from __load_start_<name> .. __load_stop_<name>.
   - The heap (end/_end) follows EWRAM's sections, or IWRAM's when the game
     defines __gba_iwram_heap.
   - Gaps in ROM are 0xFF, as erased flash reads.
   The link runs with --gc-sections but every input section is kept except
   the interrupt dispatcher, which is linked only for a game with IntrTable. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

/* The BIOS keeps 0x03007FE0-0x03007FFF; the stacks grow down below it. */
__sp_svc = 0x03007FE0;
__sp_irq = 0x03007FA0;
__sp_usr = 0x03007F00;
__stack_room = 0x400;
/* What the BIOS calls on an interrupt, and the offsets by which start-up code
   of that era reached the stack and that vector from IWRAM's start. */
__intr_vector_buf = 0x03007FFC;

__text_start = DEFINED(__gba_multiboot) ? 0x02000000 : 0x08000000;

SECTIONS {
  . = __text_start;
  .text : {
    KEEP(*(.crt0))
    KEEP(*(EXCLUDE_FILE(*iwram.*) .text EXCLUDE_FILE(*iwram.*) .stub
           EXCLUDE_FILE(*iwram.*) .text.* EXCLUDE_FILE(*iwram.*) .gnu.linkonce.t.*))
    KEEP(*(.glue_7 .glue_7t .vfp11_veneer .v4_bx))
    KEEP(*(SORT_NONE(.init)))
    KEEP(*(SORT_NONE(.fini)))
    . = ALIGN(4);
  } = 0xFF

  /* Explicit addresses: an 8-byte aligned input does not leave a gap between
     output sections (objcopy would fill that with zeros); the padding falls
     inside, where the fill applies. */
  .rodata . : {
    KEEP(*(.rodata .rodata.* .gnu.linkonce.r.*))
    . = ALIGN(4);
  } = 0xFF
  .ARM.extab . : { KEEP(*(.ARM.extab* .gnu.linkonce.armextab.*)) . = ALIGN(4); } = 0xFF
  .ARM.exidx . : {
    __exidx_start = .;
    KEEP(*(.ARM.exidx* .gnu.linkonce.armexidx.*))
    __exidx_end = .;
  } = 0xFF
  .init_array . : {
    PROVIDE_HIDDEN(__preinit_array_start = .);
    KEEP(*(.preinit_array))
    PROVIDE_HIDDEN(__preinit_array_end = .);
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    PROVIDE_HIDDEN(__init_array_end = .);
    PROVIDE_HIDDEN(__fini_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*) SORT_BY_INIT_PRIORITY(.dtors.*)))
    KEEP(*(.fini_array .dtors))
    PROVIDE_HIDDEN(__fini_array_end = .);
    . = ALIGN(4); /* the start-up code copies the RAM sections word by word */
  } = 0xFF
  __rom_data = .;

  /* Where each RAM section's image lies in ROM, one after the other. Sums of
     sizes, since an empty section has no load address of its own. */
  __iwram_lma = __rom_data;
  __data_lma = __iwram_lma + SIZEOF(.iwram);
  __iwram_overlay_lma = __data_lma + SIZEOF(.data);
  /* The EWRAM overlays' images come before .ewram's: a multiboot game's
     .ewram is used where it was loaded, and its .sbss follows it. */
  __ewram_overlay_lma = __iwram_overlay_lma + SIZEOF(.iwram0) + SIZEOF(.iwram1)
    + SIZEOF(.iwram2) + SIZEOF(.iwram3) + SIZEOF(.iwram4) + SIZEOF(.iwram5)
    + SIZEOF(.iwram6) + SIZEOF(.iwram7) + SIZEOF(.iwram8) + SIZEOF(.iwram9);
  __ewram_lma = __ewram_overlay_lma + SIZEOF(.ewram0) + SIZEOF(.ewram1)
    + SIZEOF(.ewram2) + SIZEOF(.ewram3) + SIZEOF(.ewram4) + SIZEOF(.ewram5)
    + SIZEOF(.ewram6) + SIZEOF(.ewram7) + SIZEOF(.ewram8) + SIZEOF(.ewram9);

  /* IWRAM: copied code and data, then .bss, then the overlays. */
  . = 0x03000000;
  .iwram . : AT(__iwram_lma) {
    __iwram_start = .;
    KEEP(*(.iwram .iwram.* .iwram_code .iwram_data))
    KEEP(*iwram.*(.text .stub .text.* .gnu.linkonce.t.*))
    *(.gba_intr)
    . = ALIGN(4);
    __iwram_end = .;
  } = 0xFF

  .data . : AT(__data_lma) {
    __data_start = .;
    KEEP(*(.data .data.* .gnu.linkonce.d.*))
    . = ALIGN(4);
    __data_end = .;
  } = 0xFF

  . = ALIGN(__data_end, 4);
  .bss . (NOLOAD) : {
    __bss_start = .;
    __bss_start__ = .;
    KEEP(*(.bss .bss.* .gnu.linkonce.b.*))
    KEEP(*(COMMON))
    . = ALIGN(4);
    __bss_end = .;
    __bss_end__ = .;
  }

  __iwram_overlay_start = ALIGN(__bss_end, 4);
  OVERLAY __iwram_overlay_start : AT(__iwram_overlay_lma) {
    .iwram0 { KEEP(*(.iwram0 .iwram0.*)) . = ALIGN(4); }
    .iwram1 { KEEP(*(.iwram1 .iwram1.*)) . = ALIGN(4); }
    .iwram2 { KEEP(*(.iwram2 .iwram2.*)) . = ALIGN(4); }
    .iwram3 { KEEP(*(.iwram3 .iwram3.*)) . = ALIGN(4); }
    .iwram4 { KEEP(*(.iwram4 .iwram4.*)) . = ALIGN(4); }
    .iwram5 { KEEP(*(.iwram5 .iwram5.*)) . = ALIGN(4); }
    .iwram6 { KEEP(*(.iwram6 .iwram6.*)) . = ALIGN(4); }
    .iwram7 { KEEP(*(.iwram7 .iwram7.*)) . = ALIGN(4); }
    .iwram8 { KEEP(*(.iwram8 .iwram8.*)) . = ALIGN(4); }
    .iwram9 { KEEP(*(.iwram9 .iwram9.*)) . = ALIGN(4); }
  } = 0xFF
  __iwram_overlay_end = __iwram_overlay_start + MAX(SIZEOF(.iwram0), MAX(SIZEOF(.iwram1),
    MAX(SIZEOF(.iwram2), MAX(SIZEOF(.iwram3), MAX(SIZEOF(.iwram4), MAX(SIZEOF(.iwram5),
    MAX(SIZEOF(.iwram6), MAX(SIZEOF(.iwram7), MAX(SIZEOF(.iwram8), SIZEOF(.iwram9))))))))));
  __iheap_start = __iwram_overlay_end;
  __sp_usr_offset = __sp_usr - __iwram_start;
  __intr_vect_offset = __intr_vector_buf - __sp_usr;

  . = DEFINED(__gba_multiboot) ? __ewram_lma : 0x02000000;
  .ewram . : AT(__ewram_lma) {
    __ewram_start = .;
    KEEP(*(.ewram .ewram.* .ewram_data))
    . = ALIGN(4);
    __ewram_end = .;
  } = 0xFF

  . = ALIGN(__ewram_end, 4);
  .sbss . (NOLOAD) : {
    __sbss_start = .;
    KEEP(*(.sbss .sbss.* .ewram_bss))
    . = ALIGN(4);
    __sbss_end = .;
  }

  __ewram_overlay_start = ALIGN(__sbss_end, 4);
  OVERLAY __ewram_overlay_start : AT(__ewram_overlay_lma) {
    .ewram0 { KEEP(*(.ewram0 .ewram0.*)) . = ALIGN(4); }
    .ewram1 { KEEP(*(.ewram1 .ewram1.*)) . = ALIGN(4); }
    .ewram2 { KEEP(*(.ewram2 .ewram2.*)) . = ALIGN(4); }
    .ewram3 { KEEP(*(.ewram3 .ewram3.*)) . = ALIGN(4); }
    .ewram4 { KEEP(*(.ewram4 .ewram4.*)) . = ALIGN(4); }
    .ewram5 { KEEP(*(.ewram5 .ewram5.*)) . = ALIGN(4); }
    .ewram6 { KEEP(*(.ewram6 .ewram6.*)) . = ALIGN(4); }
    .ewram7 { KEEP(*(.ewram7 .ewram7.*)) . = ALIGN(4); }
    .ewram8 { KEEP(*(.ewram8 .ewram8.*)) . = ALIGN(4); }
    .ewram9 { KEEP(*(.ewram9 .ewram9.*)) . = ALIGN(4); }
  } = 0xFF
  __ewram_overlay_end = __ewram_overlay_start + MAX(SIZEOF(.ewram0), MAX(SIZEOF(.ewram1),
    MAX(SIZEOF(.ewram2), MAX(SIZEOF(.ewram3), MAX(SIZEOF(.ewram4), MAX(SIZEOF(.ewram5),
    MAX(SIZEOF(.ewram6), MAX(SIZEOF(.ewram7), MAX(SIZEOF(.ewram8), SIZEOF(.ewram9))))))))));
  __eheap_start = ALIGN(__ewram_overlay_end, 8);
  __eheap_end = 0x02040000;

  /* The raw image ends here; data appended to the cartridge starts after. */
  __rom_end__ = __ewram_lma + SIZEOF(.ewram);
  __rom_end = __rom_end__;

  PROVIDE(end = DEFINED(__gba_iwram_heap) ? ALIGN(__iheap_start, 8) : __eheap_start);
  PROVIDE(_end = end);
  PROVIDE(__end__ = end);
  __heap_limit = DEFINED(__gba_iwram_heap) ? __sp_usr - __stack_room : __eheap_end;

  /* C++ registers destructors against this handle; crtbegin, which defines
     it elsewhere, is not linked. */
  PROVIDE_HIDDEN(__dso_handle = __text_start);

  /* What the BIOS is to call on an interrupt: our dispatcher over the game's
     IntrTable, the game's own InterruptProcess, or nothing. A link with the
     game's own start-up code (-nostartfiles) may lack the dispatcher. */
  __gba_intr_handler = DEFINED(IntrTable) && DEFINED(__gba_intr_dispatch) ? __gba_intr_dispatch
                     : DEFINED(InterruptProcess) ? InterruptProcess : 0;

  .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
  .comment 0 : { *(.comment) }
  /DISCARD/ : { *(.note.GNU-stack) }
}

ASSERT(__iheap_start <= __sp_usr - __stack_room, "IWRAM is full: no room left for the stacks")
ASSERT(__eheap_start <= 0x02040000, "EWRAM is full")
ASSERT(DEFINED(main) || DEFINED(AgbMain), "the game defines neither main nor AgbMain")
