# upper_to_scratch naming its area by its 32-bit absolute address, the area placed past 4 GiB
# of other data, where no such address reaches it: the linker refuses the program.
    .text
    .globl  upper_to_scratch
upper_to_scratch:
    movl    $area, %eax
    movb    $0, (%rax)
    ret

    .bss
far_away:
    .space  0x100000000
area:
    .space  32

    .section .note.GNU-stack,"",@progbits
