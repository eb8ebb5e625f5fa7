; upper_to_scratch as NASM courses write it: the area named by its absolute address, both as an
; immediate and in the store, which a program linked at a fixed address below 2 GiB allows.
; rdi = source, eax = the area and the result, rcx = index, dl = the byte.
section .text
global upper_to_scratch
upper_to_scratch:
    mov     eax, area
    mov     rcx, 0
next:
    mov     dl, [rdi + rcx]
    cmp     dl, 'a'
    jb      store
    cmp     dl, 'z'
    ja      store
    sub     dl, 32
store:
    mov     [area + rcx], dl
    inc     rcx
    cmp     dl, 0
    jne     next
    ret

section .bss
area:
    resb    32

section .note.GNU-stack noalloc noexec nowrite progbits
