#!/bin/sh
# Opens a debugger stopped at a routine's entry, for the call that check.sh's "again, alone"
# line names: `./debug.sh mine.S copy_into 3`.
usage="usage: ./debug.sh [--target NAME] [asm | cpp | FILE...] ROUTINE CALL
Builds check_routines on your files as ./check.sh does, with debug information, runs the one
call that its line \"again, alone: ... --call ROUTINE CALL\" names, and opens gdb stopped at
ROUTINE's entry for that call: si steps one instruction, info registers shows them, c goes on
to the fault. Natively and for i386 with gdb; on the emulated targets with qemu-user's gdb
server and gdb-multiarch.
  --target NAME   the target the call was checked on
  --              the names after it are files, even when they start with a dash
  -h, --help      this text
Example: ./debug.sh --target mips32 mine.S copy_into 3"
set -eu
root=$(cd -- "$(dirname -- "$0")" && pwd)
. "$root/scripts/targets.sh"

# The last two words are the routine and the call; the words before them are check.sh's.
for word in "$@"; do
    case $word in -h | --help) show_usage; exit 0 ;; esac
done
[ $# -ge 2 ] || show_usage "needs the ROUTINE and the CALL that an \"again, alone\" line names"
eval "routine=\${$(($# - 1))} call=\${$#}"
count=$#
index=0
for word in "$@"; do
    index=$((index + 1))
    [ "$index" -le $((count - 2)) ] && set -- "$@" "$word"
done
shift "$count"
grep -q "^ROUTINE($routine," "$root/routines/routine_list.def" ||
    show_usage "$routine is not a routine; the routines are: $(sed -n 's/^ROUTINE(\([a-z_]*\),.*/\1/p' "$root/routines/routine_list.def" | tr '\n' ' ')"
case $call in '' | *[!0-9]*) show_usage "$call is not the number of a call" ;; esac

. "$root/scripts/build-on-routines.sh"
if [ "$target_emulator" = wine ]; then
    echo "debug.sh: no debugger here stops in a Windows program under wine (winedbg's gdb proxy loses the program's symbols): debug the same routines on this machine's target, or run check.sh's line under wine and read its report" >&2
    exit 2
fi
build_quietly check_routines
program=$(built_program checker check_routines)

# gdb stops first where the checker is about to make the call named, then at the routine's
# entry, so that the calls made before it, which set that call up, are run through.
commands=$build_folder/debug-$routine-$call.gdb
started="run"
[ "$target_emulator" = qemu ] && started="target remote :PORT
continue"
cat >"$commands" <<COMMANDS
set pagination off
break call_made_again
$started
break *$routine
continue
delete 1
x/6i \$pc
COMMANDS
# DEBUG_SH_BATCH=1: no prompt, gdb says where it stopped and ends (the tests of this script).
batch=
if [ "${DEBUG_SH_BATCH:-}" = 1 ]; then
    batch=-batch
    printf '%s\n' 'info registers' 'info symbol $pc' >>"$commands"
fi

if [ "$target_emulator" = qemu ]; then
    command -v gdb-multiarch >/dev/null || scripts/setup.sh target "$target" gdb-multiarch
    port=$((20000 + $$ % 20000))
    sed -i "s/:PORT/:$port/" "$commands"
    QEMU_GDB=$port "$root/targets/qemu-run.sh" "$target_triplet" "$program" --call "$routine" "$call" &
    trap 'kill $! 2>/dev/null || true' EXIT
    gdb-multiarch -q $batch -x "$commands" "$program"
else
    command -v gdb >/dev/null || scripts/setup.sh target "$target" gdb
    gdb -q $batch -x "$commands" --args "$program" --call "$routine" "$call"
fi
