# KEYFEED N: a resident key feeder for the tests in DOSBox. Every N timer
# ticks (int 1Ch, 18.2 a second) it puts the key "x" into the BIOS's
# keyboard buffer when that is empty, so that a program that throws away
# what was typed before it waits for a key still gets one, N ticks after
# it began to wait. The first run stays resident; a later one finds it
# through the vector of int 1Ch and sets its interval (0: no keys).
        .code16
        .section .start, "ax"
        .globl _start
_start:
        jmp install

signature:
        .ascii "NBKEYFD1"
interval:
        .word 0
countdown:
        .word 0
chained:
        .long 0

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
done:
        popw %ds
        popw %bx
        popw %ax
        ljmp *%cs:chained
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
