# upper_to_scratch as x86-64 courses write it: the area named by its absolute address, both as
# an immediate and in the store, which a program linked at a fixed address below 2 GiB allows.
# rdi = source, eax = the area and the result, rcx = index, dl = the byte.
    .text
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
upper_to_scratch:
    movl    $area, %eax
    movq    $0, %rcx
next:
    movb    (%rdi,%rcx), %dl
    cmpb    $'a', %dl
    jb      store
    cmpb    $'z', %dl
    ja      store
    subb    $32, %dl
store:
    movb    %dl, area(%rcx)
    incq    %rcx
    cmpb    $0, %dl
    jne     next
    ret

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
