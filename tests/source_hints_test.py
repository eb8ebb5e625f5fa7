#!/usr/bin/env python3
"""The word said before the assembler's own errors: each kind of file that real coursework hands
in to the wrong tools gets its line, and no file the project holds as right gets one."""

import glob
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "grade"))
import source_hints  # noqa: E402

NASM_STRLEN = """bits 64
section .text
global ft_strlen
ft_strlen:
    xor rax, rax
.loop:
    cmp byte [rdi + rax], 0   ; the terminator?
    je .done
    inc rax
    jmp .loop
.done:
    ret
"""
GNU_COUNT = """    .text
    .globl count_length
count_length:
    xorl %eax, %eax
1:  cmpb $0, (%rdi,%rax)
    je 2f
    incq %rax
    jmp 1b
2:  ret
"""
MOTOROLA_COUNT = """count_length:
    move.l 4(sp),a0     ; the text
    moveq #0,d0
loop: tst.b (a0)+
    beq done
    addq.l #1,d0
    bra loop
done: rts
"""
RARS_PROGRAM = """    .data
prompt: .asciz "Text: "
    .text
    .globl main
main:
    li a7 4
    la a0 prompt
    ecall
    li a7, 10
    ecall
"""
MARS_PROGRAM = """    .text
main:
    li $v0, 4
    la $a0, prompt
    syscall
"""
AARCH64_COUNT = """    .globl count_length
count_length:
    mov x1, x0
    mov x0, #0
1:  ldrb w2, [x1, x0]
    cbz w2, 2f
    add x0, x0, #1
    b 1b
2:  ret
"""
ARM_COUNT = """    .globl count_length
count_length:
    mov r1, r0
    mov r0, #0
1:  ldrb r2, [r1, r0]
    cmp r2, #0
    addne r0, r0, #1
    bne 1b
    bx lr
"""

CASES = [
    # (what, file name, target, text, the line's words after the file's name; None: no line)
    ("NASM in a .s file", "ft_strlen.s", "native", NASM_STRLEN,
     "this is NASM syntax: name the file .asm"),
    ("GNU syntax in a .asm file", "mine.asm", "native", GNU_COUNT,
     "this is GNU assembler syntax: name the file .S"),
    ("Motorola m68k", "mine.s", "m68k", MOTOROLA_COUNT,
     "this is Motorola syntax: the GNU assembler here wants registers as %d0 and %a0 and "
     "comments after // or |"),
    ("a RARS program", "mine.S", "riscv64", RARS_PROGRAM,
     "this is written for RARS (operands parted by blanks, a main, input and output through "
     "system calls): write the routines alone, their operands parted by commas, with no main "
     "and no system call"),
    ("a MARS program", "mine.s", "mips32", MARS_PROGRAM,
     "this is written for MARS or SPIM (a main, input and output through system calls): write "
     "the routines alone, their operands parted by commas, with no main and no system call"),
    ("x86-64 code for RISC-V", "mine.S", "riscv64", GNU_COUNT,
     "this is x86-64 code: the target is riscv64"),
    ("AArch64 code for this machine", "mine.S", "native", AARCH64_COUNT,
     "this is AArch64 code: the target is x86-64"),
    ("ARM code for MIPS", "mine.S", "mips32", ARM_COUNT,
     "this is 32-bit ARM code: the target is mips32"),
    ("right code for its target", "mine.S", "aarch64", AARCH64_COUNT, None),
    ("a C file, never read", "mine.c", "riscv64", GNU_COUNT, None),
]


class Hints(unittest.TestCase):
    def test_each_kind_gets_its_line(self):
        for what, name, target, text, words in CASES:
            with self.subTest(what):
                said = source_hints.hint(name, target, text)
                self.assertEqual(said, None if words is None else f"{name}: {words}")

    def test_the_projects_own_files_get_none(self):
        folders = {"x86_64_sysv": "native", "x86_64_windows": "windows"}
        files = glob.glob(os.path.join(ROOT, "targets", "*", "routines.S"))
        files += glob.glob(os.path.join(ROOT, "docs", "skeletons", "*"))
        files += glob.glob(os.path.join(ROOT, "tests", "correct", "*.S"))
        files += glob.glob(os.path.join(ROOT, "tests", "faulty", "*", "*.S"))
        self.assertGreater(len(files), 50)
        for path in files:
            folder = os.path.basename(os.path.dirname(path))
            if folder in ("skeletons", "correct"):
                folder = os.path.splitext(os.path.basename(path))[0]
            target = folders.get(folder, folder)
            with self.subTest(path), open(path, encoding="utf-8") as source:
                self.assertIsNone(source_hints.hint(path, target, source.read()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
