; upper_to_scratch for x86-64 Windows naming its area by its 32-bit absolute address, which a
; program that mingw-w64 loads above 4 GiB cannot take: rcx = source, eax = the area.
section .text
global upper_to_scratch
upper_to_scratch:
    mov     eax, area
    mov     byte [rax], 0
    ret

section .bss
area:
    resb    32
