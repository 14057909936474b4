/* A GBA cartridge: code and constants run from ROM; .data and IWRAM code are
   copied to IWRAM, EWRAM sections to EWRAM, by the start-up code. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY {
  rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
  ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
  iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
}

/* The BIOS keeps 0x03007FE0-0x03007FFF; the stacks grow down below it. */
__sp_svc = 0x03007FE0;
__sp_irq = 0x03007FA0;
__sp_usr = 0x03007F00;
__stack_room = 0x400;

SECTIONS {
  .text : {
    KEEP(*(.crt0))
    *(.text .text.* .gnu.linkonce.t.*)
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
    KEEP(*(SORT_NONE(.init)))
    KEEP(*(SORT_NONE(.fini)))
  } >rom

  .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) } >rom
  .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } >rom
  .ARM.exidx : {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
  } >rom

  .preinit_array : {
    PROVIDE_HIDDEN(__preinit_array_start = .);
    KEEP(*(.preinit_array))
    PROVIDE_HIDDEN(__preinit_array_end = .);
  } >rom
  .init_array : {
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    PROVIDE_HIDDEN(__init_array_end = .);
  } >rom
  .fini_array : {
    PROVIDE_HIDDEN(__fini_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*)))
    KEEP(*(.fini_array))
    PROVIDE_HIDDEN(__fini_array_end = .);
    . = ALIGN(4); /* the start-up code copies the RAM sections word by word */
  } >rom

  .iwram : ALIGN(4) {
    __iwram_start = .;
    *(.iwram .iwram.* .iwram_code .iwram_data)
    *(.data .data.* .gnu.linkonce.d.*)
    . = ALIGN(4);
    __iwram_end = .;
  } >iwram AT>rom
  __iwram_lma = LOADADDR(.iwram);

  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    __bss_start__ = .;
    *(.bss .bss.* .gnu.linkonce.b.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
    __bss_end__ = .;
  } >iwram

  .ewram : ALIGN(4) {
    __ewram_start = .;
    *(.ewram .ewram.* .ewram_data)
    . = ALIGN(4);
    __ewram_end = .;
  } >ewram AT>rom
  __ewram_lma = LOADADDR(.ewram);

  .sbss (NOLOAD) : ALIGN(4) {
    __sbss_start = .;
    *(.sbss .sbss.* .ewram_bss)
    . = ALIGN(4);
    __sbss_end = .;
  } >ewram

  /* The raw image ends here; data appended to the cartridge starts after. */
  __rom_end__ = __ewram_lma + SIZEOF(.ewram);

  /* The heap: from the end of EWRAM's sections to the end of EWRAM. */
  . = ALIGN(8);
  PROVIDE(end = .);
  PROVIDE(_end = .);
  PROVIDE(__end__ = .);
  __heap_limit = ORIGIN(ewram) + LENGTH(ewram);

  .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
  .comment 0 : { *(.comment) }
  /DISCARD/ : { *(.note.GNU-stack) }
}

ASSERT(__bss_end <= __sp_usr - __stack_room, "IWRAM is full: no room left for the stacks")
