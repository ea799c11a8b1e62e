/* The layout of NODEBELL.EXE (dos_start.S tells the model).
 *
 * In the file: the MZ header (32 bytes), the code, and the data from the
 * next paragraph on. The code is addressed from 0 in its segment, the data
 * from 0 in its own; the first 16 bytes of each hold nothing, so that no
 * function and no object has the address of a null pointer. After the data
 * in memory, outside the file: the BSS, the heap, and the stack at the top
 * of the 64 KiB data segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

NodebellStackSize = 0x4800;
NodebellStackTop = 0xFFF0;

SECTIONS
{
  .mzheader 0 : AT(0) { KEEP(*(.mzheader)) }

  .text 0 : AT(32)
  {
    . = 0x10;
    KEEP(*(.startup))
    *(.text .text.*)
  }
  NodebellCodeParagraphs = (SIZEOF(.text) + 15) / 16;

  .data 0 : AT(32 + NodebellCodeParagraphs * 16)
  {
    . = 0x10;
    *(.rodata .rodata.*)
    . = ALIGN(4);
    NodebellInitArrayStart = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    NodebellInitArrayEnd = .;
    *(.data .data.*)
    . = ALIGN(16);
  }
  NodebellDataEnd = .;

  .bss (NOLOAD) : ALIGN(16)
  {
    NodebellBssStart = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    NodebellBssEnd = .;
  }
  NodebellHeapStart = NodebellBssEnd;
  NodebellHeapEnd = NodebellStackTop - NodebellStackSize;
  ASSERT(NodebellHeapEnd > NodebellHeapStart + 0x7000, "the heap needs 28 KiB at least")
  ASSERT(SIZEOF(.text) <= 0x10000, "the code must fit one 64 KiB segment")

  NodebellFileBytes = 32 + NodebellCodeParagraphs * 16 + SIZEOF(.data);
  NodebellMzLastPage = NodebellFileBytes % 512;
  NodebellMzPages = (NodebellFileBytes + 511) / 512;
  /* The data segment's 64 KiB in all, less what of it the file holds. */
  NodebellMzMinimum = 0x1000 - (SIZEOF(.data) + 15) / 16;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) *(.fini_array*) *(.dtors*) *(.ctors*) }
}
