@ Where the kernel starts the libc-free programs: argc lies at sp, argv
@ above it. bareMain ends the process itself and never returns.
    .text
    .arm
    .global _start
    .type _start, %function
_start:
    ldr r0, [sp]
    add r1, sp, #4
    bic sp, sp, #7      @ both ABIs expect an 8-byte aligned stack at calls
    bl bareMain
1:  b 1b
    .size _start, . - _start
    .section .note.GNU-stack, "", %progbits
