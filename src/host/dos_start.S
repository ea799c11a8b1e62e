// The DOS edition's start-up and its calls into DOS and the BIOS
// (dos_runtime.h, dos_calls.h).
//
// The program is an MZ .EXE with two segments and no relocations: the code
// from the load segment on (CS), and the data, the heap and the stack in the
// 64 KiB segment after it (DS = SS = ES), whose place the header gives as
// the stack's segment, relative to the load segment like every segment of
// the header. GCC's -m16 code is 32-bit code with operand- and address-size
// prefixes: it runs in real mode on a 386 or later with the upper halves of
// ESP zero and every offset within its segment.

        .section .mzheader, "a"
        .ascii  "MZ"
        .word   NodebellMzLastPage      // bytes in the last 512-byte page (0: all)
        .word   NodebellMzPages         // pages of the file, the header included
        .word   0                       // relocations
        .word   2                       // paragraphs of this header
        .word   NodebellMzMinimum       // paragraphs needed after the image
        .word   NodebellMzMinimum       // and no more: DOS keeps the rest free
        .word   NodebellCodeParagraphs  // SS: the data segment
        .word   NodebellStackTop        // SP
        .word   0                       // checksum, unused
        .word   _start                  // IP
        .word   0                       // CS
        .word   0x1C                    // where relocations would be
        .word   0                       // overlay
        .word   0, 0

        .section .startup, "ax"
        .code16
        .globl  _start
_start:
        // 8086 and 80286 instructions only until the processor is known.
        mov     %ds, %bx                // the program segment prefix
        mov     %ss, %ax
        mov     %ax, %ds
        mov     %ax, %es
        cld
        // An 8086 keeps bits 12-15 of FLAGS set, a 286 in real mode clear;
        // a 386 lets them be set. The flags as found are put back after.
        pushf
        pushf
        pop     %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      .Lno386_flags
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        popf
        test    $0xF000, %ax
        jz      .Lno386

        .code16gcc
        movzwl  %sp, %esp
        // DOS does not clear what follows the image.
        movl    $NodebellBssStart, %edi
        movl    $NodebellBssEnd, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        rep     stosb
        movw    %bx, NodebellPspSegment
        // The floating-point unit, in its state of round to nearest, 64-bit
        // significands, exceptions masked; without one the numbers of the
        // run cannot be read, and the program refuses to start.
        fninit
        movw    $0x5A5A, .Lfpu_status
        fnstsw  .Lfpu_status
        cmpb    $0, .Lfpu_status
        jne     .Lno_fpu
        // DOS would ask "Abort, Retry, Fail?" at the console for a disk
        // error: the program fails the call instead (int 24h).
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $NodebellCriticalError, %dx
        movw    $0x2524, %ax
        int     $0x21
        popw    %ds
        // The constructors of the static objects.
        movl    $NodebellInitArrayStart, %esi
1:      cmpl    $NodebellInitArrayEnd, %esi
        jae     2f
        calll   *(%esi)
        addl    $4, %esi
        jmp     1b
2:      pushl   $0                      // argv
        pushl   $0                      // argc
        calll   main
        pushl   %eax
        calll   NodebellExit

        .code16
.Lno386_flags:
        popf
.Lno386:
        mov     $.Lno386_text, %dx
        jmp     .Lrefuse
.Lno_fpu:
        mov     $.Lno_fpu_text, %dx
.Lrefuse:
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C01, %ax
        int     $0x21

// DOS's critical-error handler: fail the call (AL = 3), which then returns
// with its error, as a program that runs unattended must; where DOS does
// not allow that (bit 3 of AH clear, as DOS 2 has it), end the program
// (AL = 2) rather than ignore the error and go on as if it had not been.
NodebellCriticalError:
        mov     $3, %al
        test    $0x08, %ah
        jnz     1f
        mov     $2, %al
1:      iret

        .code16gcc
        .text
        .globl  NodebellExit
NodebellExit:
        movl    4(%esp), %eax
        movb    $0x4C, %ah
        int     $0x21

// NodebellDos, NodebellVideo: the registers of a DosRegisters in, the
// interrupt, the registers and the flags back; every register of the caller
// kept.
        .macro  interrupt name, number
        .globl  \name
\name:
        pushal
        movl    36(%esp), %ebp
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        pushl   %ebp
        int     $\number
        popl    %ebp
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        pushfw
        popw    %ax
        movw    %ax, 12(%ebp)
        popal
        retl
        .endm
        interrupt NodebellDos, 0x21
        interrupt NodebellVideo, 0x10

// NodebellReadFar(segment, offset, to, count)
        .globl  NodebellReadFar
NodebellReadFar:
        pushl   %esi
        pushl   %edi
        pushw   %ds
        movl    14(%esp), %eax          // 2 + 4 + 4 + 4: the segment
        movl    18(%esp), %esi
        movl    22(%esp), %edi
        movl    26(%esp), %ecx
        movw    %ax, %ds
        rep     movsb
        popw    %ds
        popl    %edi
        popl    %esi
        retl

// NodebellWriteFar(segment, offset, from, count)
        .globl  NodebellWriteFar
NodebellWriteFar:
        pushl   %esi
        pushl   %edi
        pushw   %es
        movl    14(%esp), %eax
        movl    18(%esp), %edi
        movl    22(%esp), %esi
        movl    26(%esp), %ecx
        movw    %ax, %es
        rep     movsb
        popw    %es
        popl    %edi
        popl    %esi
        retl

// NodebellSetJump(buffer): the callee-saved registers, the stack pointer of
// the caller and its return address; 0. NodebellLongJump(buffer) returns 1
// from that call once more.
        .globl  NodebellSetJump
NodebellSetJump:
        movl    4(%esp), %eax
        movl    %ebx, 0(%eax)
        movl    %esi, 4(%eax)
        movl    %edi, 8(%eax)
        movl    %ebp, 12(%eax)
        leal    4(%esp), %ecx
        movl    %ecx, 16(%eax)
        movl    (%esp), %ecx
        movl    %ecx, 20(%eax)
        xorl    %eax, %eax
        retl

        .globl  NodebellLongJump
NodebellLongJump:
        movl    4(%esp), %edx
        movl    0(%edx), %ebx
        movl    4(%edx), %esi
        movl    8(%edx), %edi
        movl    12(%edx), %ebp
        movl    16(%edx), %esp
        movl    $1, %eax
        jmpl    *20(%edx)

        .data
.Lno386_text:
        .ascii  "Requires a 386 or later\r\n$"
.Lno_fpu_text:
        .ascii  "Requires a math coprocessor (a 387, a 486DX or later)\r\n$"
        .p2align 1
.Lfpu_status:
        .word   0

        .section .note.GNU-stack, "", @progbits
