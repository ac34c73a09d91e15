/* A C player as one hunk from address 0: its header first, then code,
   constants, data and zeroed state. The ELF keeps its relocations (-q) for
   elf2hunk.py. */
ENTRY(player_start)
SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.text.player_start))
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
