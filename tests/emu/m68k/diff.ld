/* One read-write-execute segment: the memory window at 0x2100, the code at 0x2400. */
PHDRS { all PT_LOAD FILEHDR PHDRS FLAGS(7); }
SECTIONS {
  . = 0x2000 + SIZEOF_HEADERS;
  . = 0x2100;
  .window : { *(.window) } :all
  . = 0x2400;
  .text : { *(.text) } :all
  .data : { *(.data) } :all
  .bss : { *(.bss) } :all
}
