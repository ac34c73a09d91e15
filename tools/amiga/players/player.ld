/* Merges a C player's objects into one code, one data and one BSS section,
   relocations kept, for elf2hunk.py. The header comes first. */
SECTIONS
{
  .text : { *(.text.header) *(.text .text.*) *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame) }
}
