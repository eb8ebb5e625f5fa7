; count_length alone, in NASM for x86-64 System V: rdi the text, rax the count.
        global  count_length
        section .text
count_length:
        xor     eax, eax
.next:  cmp     byte [rdi + rax], 0
        je      .done
        inc     rax
        jmp     .next
.done:  ret
        section .note.GNU-stack noalloc noexec nowrite progbits
