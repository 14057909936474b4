/* Added after a project's own linker script. Scripts of the old kit's era
   know nothing of the unwind tables today's libgcc and newlib carry (64-bit
   division, reached through sprintf, brings some); placed as orphans, they
   land where such a script puts the load image of .data. A game of that era
   never unwinds: what its script does not place is dropped. A script that
   places them keeps them, since its statements come first. */
SECTIONS
{
  /DISCARD/ : { *(.ARM.exidx .ARM.exidx.* .gnu.linkonce.armexidx.*) }
  /DISCARD/ : { *(.ARM.extab .ARM.extab.* .gnu.linkonce.armextab.*) }
}
/* libgcc's unwinder, when something links it, looks for the table here. */
PROVIDE(__exidx_start = 0);
PROVIDE(__exidx_end = 0);
