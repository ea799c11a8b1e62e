/* A .COM program: one segment, loaded at offset 100h of its program
   segment prefix, code first, data after it, the start-up at the front. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .data : { *(.rodata .rodata.*) *(.data .data.*) }
  .bss : { bss_start = .; *(.bss .bss.*) *(COMMON) bss_end = .; }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
