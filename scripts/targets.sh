# Sourced by the scripts that take `--target NAME`: the targets the project builds and tests, one
# line each, as NAME|PRESET|TRIPLET|PACKAGES|CALLING CONVENTION. PRESET is the CMake configure
# preset, TRIPLET the cross toolchain's (empty for this machine's own compiler), PACKAGES the
# Debian packages the target needs beyond the native ones, installed when missing.
targets_table() {
    cat <<'TABLE'
native|test|||this machine's own: NATIVE_CONVENTION
windows|mingw|x86_64-w64-mingw32|g++-mingw-w64-x86-64 wine wine64 googletest|x86-64 Windows: arguments in rcx, rdx, r8, r9; result in rax; rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15 kept
i386|i386|i686-linux-gnu|g++-i686-linux-gnu googletest|i386 System V (cdecl): arguments on the stack; result in eax; ebx, esi, edi, ebp kept; DF clear
aarch64|aarch64|aarch64-linux-gnu|g++-aarch64-linux-gnu qemu-user googletest|AArch64 (AAPCS64): arguments in x0-x7; result in x0; x19-x29, d8-d15 kept
riscv64|riscv64|riscv64-linux-gnu|g++-riscv64-linux-gnu qemu-user googletest|RISC-V 64 (LP64D): arguments in a0-a7; result in a0; s0-s11, fs0-fs11 kept
arm32|arm32|arm-linux-gnueabihf|g++-arm-linux-gnueabihf qemu-user googletest|32-bit ARM, hard-float (AAPCS): arguments in r0-r3; result in r0; r4-r11, d8-d15 kept
mips32|mips32|mipsel-linux-gnu|g++-mipsel-linux-gnu qemu-user googletest|MIPS32 o32, little-endian: arguments in a0-a3; result in v0; s0-s7, fp, f20-f30 (even) kept
TABLE
}

# This machine's convention, by its processor.
native_convention() {
    case $(uname -m) in
    x86_64 | amd64) echo "x86-64 System V: arguments in rdi, rsi, rdx, rcx, r8, r9; result in rax; rbx, rbp, r12-r15 kept; DF clear" ;;
    aarch64 | arm64) echo "AArch64 (AAPCS64): arguments in x0-x7; result in x0; x19-x29, d8-d15 kept" ;;
    riscv64) echo "RISC-V 64 (LP64D): arguments in a0-a7; result in a0; s0-s11, fs0-fs11 kept" ;;
    *) echo "$(uname -m)" ;;
    esac
}

# `--target list`: one line a target, with its calling convention.
list_targets() {
    native=$(native_convention)
    targets_table | while IFS='|' read -r name _preset _triplet _packages convention; do
        printf '%-8s %s\n' "$name" "$(printf '%s' "$convention" | sed "s/NATIVE_CONVENTION/$native/")"
    done
}

# Sets target_preset, target_triplet and target_packages for the target named, or says which
# targets there are and fails.
find_target() {
    line=$(targets_table | grep "^$1|" || true)
    if [ -z "$line" ]; then
        echo "$(basename "$0"): no target '$1'; the targets are:" >&2
        list_targets >&2
        return 1
    fi
    target_preset=$(echo "$line" | cut -d'|' -f2)
    target_triplet=$(echo "$line" | cut -d'|' -f3)
    target_packages=$(echo "$line" | cut -d'|' -f4)
}

# The command that runs a program built for the target: nothing in front of it natively, wine for
# Windows, qemu-user (through cmake/qemu-run.sh) for the other processors.
target_runner() {
    case $target_triplet in
    "") ;;
    *-mingw32) echo "$root/cmake/wine-run.sh" ;;
    *) echo "$root/cmake/qemu-run.sh $target_triplet" ;;
    esac
}

# Reads `[--target NAME] [asm | cpp | files...]`: sets target (native by default) and its
# target_* values, routines to the value of ROUTINES they ask for (cpp with none, asm for `asm`,
# else the files, made absolute), and routines_label to what a build folder on them is called
# after (empty for cpp). `--target list` lists the targets and ends the script.
parse_target_and_routines() {
    target=native
    if [ "${1:-}" = --target ]; then
        [ $# -ge 2 ] || { echo "$(basename "$0"): --target needs a name (--target list)" >&2; exit 1; }
        target=$2
        shift 2
        if [ "$target" = list ]; then
            list_targets
            exit 0
        fi
    fi
    find_target "$target" || exit 1
    routines=cpp
    routines_label=""
    for file in "$@"; do
        if [ "$file" = asm ] || [ "$file" = cpp ]; then
            path=$file
        elif [ -f "$file" ]; then
            path=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
        else
            echo "$(basename "$0"): $file is not a file" >&2
            exit 1
        fi
        case $path in
        *\;*) echo "$(basename "$0"): $file: a path with ';' cannot be passed to CMake" >&2; exit 1 ;;
        esac
        [ "$routines_label" = "" ] && routines=""
        routines=${routines:+$routines;}$path
        routines_label=-mine
    done
    case $routines in
    asm) routines_label=-asm ;;
    cpp) routines_label="" ;;
    esac
}

# The targets other than the chosen one whose assembler takes the file, one line: for a file
# that does not assemble for the chosen target, so that the user learns which processor it is
# written for. Only the compilers installed here are asked; empty when none takes it.
targets_that_assemble() { # file
    case $1 in
    *.S) language=assembler-with-cpp ;;
    *.s) language=assembler ;;
    *) return 0 ;;
    esac
    takers=""
    for name in $(targets_table | cut -d'|' -f1); do
        [ "$name" = "$target" ] && continue
        triplet=$(targets_table | grep "^$name|" | cut -d'|' -f3)
        compiler=${triplet:+$triplet-}gcc
        [ "$name" = native ] && compiler=cc
        command -v "$compiler" >/dev/null || continue
        if "$compiler" -c -x "$language" "$1" -o /dev/null 2>/dev/null; then
            takers=${takers:+$takers, }$name
        fi
    done
    echo "$takers"
}
