#!/usr/bin/env python3
"""The word for a routine file that the target's tools do not take, said in one line before
their own errors: the syntax of another assembler, or code for another processor.
`source_hints.py TARGET FILE...` prints `FILE: this is ...` for each file it recognises; the
build's errors follow it. Only read when a build has failed, so a guess never stops one."""

import os
import re
import sys

# The processors a file can be written for, with the registers that give each away. Tokens are
# matched whole, after comments are taken out.
PROCESSORS = {
    "x86-64": r"%?\b(r[abcd]x|r[sd]i|r[sb]p|r(8|9|1[0-5])[dwb]?)\b",
    "32-bit x86": r"%?\b(e[abcd]x|e[sd]i|e[sb]p)\b",
    "AArch64": r"\b([xw]([0-9]|[12][0-9]|30)|[xw]zr)\b",
    "32-bit ARM": r"\b(r([0-9]|1[0-2])|bx\s+lr|ldrb\s+r\d|strb\s+r\d)\b",
    "RISC-V": r"(?<![$%\w])(a[0-7]|t[0-6]|s([0-9]|1[01])|zero)\b(?!\s*:)",
    "MIPS": r"\$(a[0-3]|t[0-9]|s[0-7]|v[01]|ra|sp|zero|[0-9]+)\b",
    "m68k": r"%?\b[da][0-7]\b(?=[\s,)+.]|$)",
}
# The processor each target's code is written for; the x86 ones take each other's registers.
TARGET_PROCESSORS = {
    "native": {"x86-64", "32-bit x86"}, "x86_64": {"x86-64", "32-bit x86"},
    "windows": {"x86-64", "32-bit x86"}, "i386": {"32-bit x86"}, "aarch64": {"AArch64"},
    "riscv64": {"RISC-V"}, "arm32": {"32-bit ARM"}, "mips32": {"MIPS"}, "m68k": {"m68k"},
}
X86 = {"x86-64", "32-bit x86"}

NASM_LINES = re.compile(r"^\s*(section|segment|global|extern|bits\s+(16|32|64)|default\s+rel)\b"
                        r"|^\s*(\w+:?\s+)?(db|dw|dd|dq|resb|resw|resd|resq)\s"
                        r"|\b(byte|word|dword|qword)\s+(ptr\s+)?\[", re.I | re.M)
GNU_LINES = re.compile(r"^\s*\.(globl|global|text|data|bss|section|type|size|byte|asciz|string)\b"
                       r"|%(r[abcd]x|e[abcd]x|r[sd]i|e[sd]i|rsp|rbp|r\d+)\b", re.M)
# Operands parted by blanks alone: `li t0 0`, `add $t0 $t1 $t2`.
NO_COMMAS = re.compile(r"^\s*(\w+:\s*)?(li|la|add|addi|sub|lb|lbu|sb|beq|bne|mv|move|lw|sw)"
                       r"\s+\$?\w+\s+[-$\w(]", re.M)
SIMULATOR_IO = re.compile(r"^\s*li\s+(a7|\$v0)\s*,?\s*(1|4|5|8|10|11|12|93)\b", re.M)
MAIN = re.compile(r"^\s*main\s*:", re.M)
MOTOROLA = re.compile(r"^\s*(\w+:)?\s*[a-z]+\.[bwl]\s+[^;|\n]*(?<!%)\b[da][0-7]\b[^;|\n]*;"
                      r"|^\s*(xdef|xref|section)\b|\bdc\.[bwl]\b", re.I | re.M)


def without_comments(text, nasm):
    """The file's lines with their comments taken out, as the file's own assembler reads them."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    marks = r"(;|//|#(?!\s*\d)).*$" if nasm else r"(//|#\s|@\s|\|).*$|^\s*[#;*].*$"
    return re.sub(marks, "", text, flags=re.M)


def processor_of(code):
    """The processor whose registers the code names most, where one clearly leads; else None."""
    counts = {name: len(re.findall(pattern, code, flags=re.I)) for name, pattern in
              PROCESSORS.items()}
    if counts["x86-64"]:
        counts["32-bit x86"] = 0
    ranked = sorted(counts.items(), key=lambda item: -item[1])
    (first, most), (_, next_most) = ranked[0], ranked[1]
    return first if most >= 3 and most >= 3 * next_most else None


def hint(path, target, text):
    """The one line for the file, or None."""
    extension = os.path.splitext(path)[1]
    if extension not in (".s", ".S", ".asm"):
        return None
    nasm_file = extension == ".asm"
    own = TARGET_PROCESSORS.get(target, set())
    code = without_comments(text, nasm_file)
    other = processor_of(code)
    if other and other not in own and not (own & X86 and other in X86):
        shown = "x86-64" if target in ("native", "x86_64") else target
        return f"{path}: this is {other} code: the target is {shown}"
    if own & X86 and not nasm_file and NASM_LINES.search(without_comments(text, True)):
        return f"{path}: this is NASM syntax: name the file .asm"
    if own & X86 and nasm_file and GNU_LINES.search(code):
        return f"{path}: this is GNU assembler syntax: name the file .S"
    if "m68k" in own and MOTOROLA.search(re.sub(r"//.*$", "", text, flags=re.M)):
        return (f"{path}: this is Motorola syntax: the GNU assembler here wants registers as "
                "%d0 and %a0 and comments after // or |")
    if own & {"RISC-V", "MIPS"}:
        simulator = "RARS" if "RISC-V" in own else "MARS or SPIM"
        found = [words for pattern, words in
                 ((NO_COMMAS, "operands parted by blanks"), (MAIN, "a main"),
                  (SIMULATOR_IO, "input and output through system calls")) if pattern.search(code)]
        if found:
            return (f"{path}: this is written for {simulator} ({', '.join(found)}): write the "
                    "routines alone, their operands parted by commas, with no main and no system "
                    "call")
    return None


def main():
    target, paths = sys.argv[1], sys.argv[2:]
    for path in paths:
        try:
            with open(path, encoding="utf-8", errors="replace") as source:
                text = source.read(1 << 20)
        except OSError:
            continue
        said = hint(path, target, text)
        if said:
            print(said)
    return 0


if __name__ == "__main__":
    sys.exit(main())
