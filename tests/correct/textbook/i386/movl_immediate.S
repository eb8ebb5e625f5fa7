# upper_to_scratch as i386 courses write it: the area named by its absolute address.
# 4(%esp) = source, held in edx; eax = the area and the result; ecx = index; bl = the byte, ebx
# kept on the stack meanwhile.
    .text
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
upper_to_scratch:
    pushl   %ebx
    movl    8(%esp), %edx
    movl    $area, %eax
    movl    $0, %ecx
next:
    movb    (%edx,%ecx), %bl
    cmpb    $'a', %bl
    jb      store
    cmpb    $'z', %bl
    ja      store
    subb    $32, %bl
store:
    movb    %bl, area(%ecx)
    incl    %ecx
    cmpb    $0, %bl
    jne     next
    popl    %ebx
    ret

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
