# Start-up of the tools' .COM programs: zero the .bss (DOS does not), call
# main with the stack DOS set up, end with main's result as the ERRORLEVEL.
        .code16gcc
        .section .start, "ax"
        .globl _start
_start:
        cld
        movw $bss_start, %di
        movw $bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        movzwl %sp, %esp
        calll main
        movb $0x4c, %ah
        int $0x21
