# upper_to_scratch for x86-64 Windows naming its area by its 32-bit absolute address, which a
# program that mingw-w64 loads above 4 GiB cannot take: rcx = source, eax = the area.
    .text
    .globl  upper_to_scratch
upper_to_scratch:
    movl    $area, %eax
    movb    $0, (%rax)
    ret

    .bss
area:
    .space  32
