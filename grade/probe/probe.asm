; Assembled once, so that the grading kit knows the command that assembles a submission's
; NASM files.
section .note.GNU-stack noalloc noexec nowrite progbits
