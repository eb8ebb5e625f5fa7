# The four routines as x86-64 courses write them, the area named by its absolute address.
    .text

# count_length: rdi = text, rax = index and the result.
    .globl  count_length
count_length:
    movq    $0, %rax
1:  cmpb    $0, (%rdi,%rax)
    je      2f
    incq    %rax
    jmp     1b
2:  ret

# copy_into: rdi = destination, rsi = source, rcx = index, al = the byte.
    .globl  copy_into
copy_into:
    movq    $0, %rcx
1:  movb    (%rsi,%rcx), %al
    movb    %al, (%rdi,%rcx)
    incq    %rcx
    cmpb    $0, %al
    jne     1b
    ret

# upper_to_scratch: rdi = source, eax = the area and the result, rcx = index, dl = the byte.
    .globl  upper_to_scratch
upper_to_scratch:
    movl    $area, %eax
    movq    $0, %rcx
1:  movb    (%rdi,%rcx), %dl
    cmpb    $'a', %dl
    jb      2f
    cmpb    $'z', %dl
    ja      2f
    subb    $32, %dl
2:  movb    %dl, area(%rcx)
    incq    %rcx
    cmpb    $0, %dl
    jne     1b
    ret

# upper_in_place: rdi = text, dl = the byte.
    .globl  upper_in_place
upper_in_place:
1:  movb    (%rdi), %dl
    cmpb    $0, %dl
    je      3f
    cmpb    $'a', %dl
    jb      2f
    cmpb    $'z', %dl
    ja      2f
    subb    $32, %dl
    movb    %dl, (%rdi)
2:  incq    %rdi
    jmp     1b
3:  ret

    .bss
area:
    .space  32

    .section .note.GNU-stack,"",@progbits
