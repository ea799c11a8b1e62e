# KEYFEED N: a resident key feeder for the tests in DOSBox. Every N timer
# ticks (int 1Ch, 18.2 a second) it puts the key "x" into the BIOS's
# keyboard buffer when that is empty, so that a program that throws away
# what was typed before it waits for a key still gets one, N ticks after
# it began to wait. The first run stays resident; a later one finds it
# through the vector of int 1Ch and sets its interval (0: no keys).
#
# When it types a key it also notes DOS's memory blocks as they stand (the
# chain of memory control blocks: the owner and the size in paragraphs of
# each, 32 at most), so that the conventional memory of the program that
# waits can be read afterwards (MEMDUMP.COM, for the benchmark).
        .code16
        .section .start, "ax"
        .globl _start
_start:
        # A near jump, always three bytes: the resident data stands at fixed
        # offsets, the signature at 103h, MEMDUMP.COM reads them there.
        .byte 0xE9
        .word install - (_start + 3)

signature:
        .ascii "NBKEYFD1"
interval:
        .word 0
countdown:
        .word 0
chained:
        .long 0
        # At offset 113h: the first memory control block's segment, the
        # number of blocks noted, then (owner, paragraphs) for each.
first_block:
        .word 0
blocks:
        .word 0
table:
        .skip 32 * 4

tick:
        pushw %ax
        pushw %bx
        pushw %ds
        pushw %cs
        popw %ds
        cmpw $0, interval
        je done
        decw countdown
        jnz done
        movw interval, %ax
        movw %ax, countdown
        movw $0x40, %ax
        movw %ax, %ds
        movw 0x1A, %bx              # head of the buffer
        cmpw 0x1C, %bx              # tail: equal when it is empty
        jne done
        movw $0x2D78, (%bx)         # "x", scan code 2Dh
        addw $2, %bx
        cmpw 0x82, %bx              # past the buffer's end: back to its start
        jb stored
        movw 0x80, %bx
stored:
        movw %bx, 0x1C
        call note_blocks
done:
        popw %ds
        popw %bx
        popw %ax
        ljmp *%cs:chained

# Notes the chain of memory control blocks: "M" for each block, "Z" for
# the last; the owner at offset 1, the size at 3.
note_blocks:
        pushw %cx
        pushw %si
        pushw %es
        movw %cs:first_block, %ax
        movw $table, %si
        xorw %cx, %cx
next_block:
        movw %ax, %es
        movw %es:1, %bx
        movw %bx, %cs:(%si)
        movw %es:3, %bx
        movw %bx, %cs:2(%si)
        addw $4, %si
        incw %cx
        cmpb $'Z', %es:0
        je noted
        cmpw $32, %cx
        je noted
        addw %bx, %ax
        incw %ax
        jmp next_block
noted:
        movw %cx, %cs:blocks
        popw %es
        popw %si
        popw %cx
        ret
resident_end:

# The number of the command tail (PSP:81h) in AX.
number:
        movw $0x81, %si
        xorw %ax, %ax
        movw $10, %cx
skip:
        movb (%si), %bl
        cmpb $' ', %bl
        jne digits
        incw %si
        jmp skip
digits:
        movb (%si), %bl
        subb $'0', %bl
        cmpb $9, %bl
        ja number_end
        xorb %bh, %bh
        mulw %cx
        addw %bx, %ax
        incw %si
        jmp digits
number_end:
        ret

install:
        call number
        movw %ax, %dx
        movw $0x351C, %ax           # ES:BX the vector of int 1Ch
        int $0x21
        movw $signature, %si
        movw %si, %di
        movw $8, %cx
        repe cmpsb
        jne resident
        movw %dx, %es:interval      # found: set its interval
        movw %dx, %es:countdown
        movw $0x4C00, %ax
        int $0x21
resident:
        pushw %es
        pushw %bx
        movb $0x52, %ah             # DOS's list of lists: the first block at ES:BX-2
        int $0x21
        movw %es:-2(%bx), %ax
        movw %ax, first_block
        popw %bx
        popw %es
        movw %dx, interval
        movw %dx, countdown
        movw %bx, chained
        movw %es, chained + 2
        movw $0x251C, %ax
        movw $tick, %dx
        int $0x21
        movw $0x3100, %ax           # stay, the resident part kept
        movw $((resident_end - _start + 0x100 + 15) / 16), %dx
        int $0x21
