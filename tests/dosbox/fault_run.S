# FAULTRUN H[R] PROGRAM [ARGUMENTS]: runs PROGRAM (its full name, with its
# extension) with the arguments and standard handle H (0, 1 or 2) closed,
# as a parent that closed it would start it, and ends with the program's
# exit status as its own ERRORLEVEL (255 when it could not be started).
# With R after the number, every read of exactly 256 bytes while the
# program runs fails with access denied (DOS error 5), as a node file's
# record would on a share that refuses the read: the run fails while the
# node file is open, and its report is written.
        .code16
        .section .start, "ax"
        .globl _start
_start:
        cld
        # Keep 64 KiB, this segment with the stack at its top; the rest of
        # memory is for the program.
        movw $0x1000, %bx
        movb $0x4A, %ah
        int $0x21

        movw $0x81, %si
skip_blanks:
        lodsb
        cmpb $' ', %al
        je skip_blanks
        subb $'0', %al
        xorb %ah, %ah
        movw %ax, %bx               # the handle to close
        cmpb $'R', (%si)
        jne close_handle
        movb $1, fail_reads
        incw %si
close_handle:
        movb $0x3E, %ah
        int $0x21

skip_to_name:
        lodsb
        cmpb $' ', %al
        je skip_to_name
        leaw -1(%si), %dx           # the program's name, ended by a zero below
name:
        lodsb
        cmpb $' ', %al
        je name_end
        cmpb $0x0D, %al
        jne name
name_end:
        movb $0, -1(%si)
        # The program's command tail: a blank and the arguments, then CR.
        movw $tail + 1, %di
        cmpb $0x0D, %al
        je tail_end
        movb $' ', %al
copy_tail:
        stosb
        lodsb
        cmpb $0x0D, %al
        jne copy_tail
tail_end:
        movb $0x0D, (%di)
        movw %di, %ax
        subw $tail + 1, %ax
        movb %al, tail

        movw %cs, block + 4
        movw %cs, block + 8
        movw %cs, block + 12

        # The reads fail through this program's handler of int 21h, in
        # place while the program runs.
        pushw %dx
        movw $0x3521, %ax
        int $0x21
        movw %bx, chained
        movw %es, chained + 2
        pushw %cs
        popw %es
        movw $0x2521, %ax
        movw $dos_call, %dx
        int $0x21
        popw %dx

        movw %sp, saved_sp
        movw $block, %bx
        movw $0x4B00, %ax
        int $0x21
        # DOS 2 keeps no register but CS and IP across the call.
        movw %cs, %bx
        cli
        movw %bx, %ss
        movw %cs:saved_sp, %sp
        sti
        movw %bx, %ds
        movw %bx, %es
        pushf

        pushw %ds
        movw $0x2521, %ax
        movw chained, %dx
        movw chained + 2, %ds
        int $0x21
        popw %ds

        popf
        movw $0x4CFF, %ax
        jc done
        movb $0x4D, %ah             # the program's exit status, in AL
        int $0x21
        movb $0x4C, %ah
done:
        int $0x21

dos_call:
        cmpb $0, %cs:fail_reads
        je pass_on
        cmpb $0x3F, %ah
        jne pass_on
        cmpw $256, %cx
        jne pass_on
        pushw %bp
        movw %sp, %bp
        orw $1, 6(%bp)              # the carry of the caller's flags
        popw %bp
        movw $5, %ax
        iret
pass_on:
        ljmp *%cs:chained

chained:
        .long 0
saved_sp:
        .word 0
fail_reads:
        .byte 0
        # EXEC's parameter block: the environment (0: the parent's copy),
        # the command tail, the two file control blocks of the prefix.
block:
        .word 0
        .word tail, 0
        .word 0x5C, 0
        .word 0x6C, 0
tail:
        .skip 128
