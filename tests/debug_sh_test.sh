#!/bin/sh
# ./debug.sh in batch mode (DEBUG_SH_BATCH=1) on a planted fault's call made again, as a student
# runs it from a check's "again, alone" line: gdb must stop at the routine's first instruction
# for the call named, after the area-finding call made before it, with that call's text as the
# routine's argument. Run as `debug_sh_test.sh ROOT WORK [TARGET]`.
set -eu
root=$1 work=$2
target=${3:-}
routine=upper_to_scratch call=122
mkdir -p "$work"
set -- "$root/tests/faulty/upper_to_scratch_skips_z.cpp" "$routine" "$call"
[ -n "$target" ] && set -- --target "$target" "$@"
out=$(ROUTINES_BUILD_FOLDER=$work DEBUG_SH_BATCH=1 "$root/debug.sh" "$@" 2>&1) || true
printf '%s\n' "$out"
fail() {
    echo "debug_sh_test: $*" >&2
    exit 1
}
# The call's own announcement, the last before gdb stopped: the routine's and the text's addresses.
announced=$(printf '%s\n' "$out" | grep "^calling $call " | tail -n 1)
[ -n "$announced" ] || fail "no call $call announced"
routine_at=$(echo "$announced" | cut -d' ' -f3)
text_at=$(echo "$announced" | cut -d' ' -f4)
printf '%s\n' "$out" | grep -q "^calling-earlier $call " || fail "no area-finding call before it"
printf '%s\n' "$out" | grep -q "call_made_again" || fail "gdb did not stop at call_made_again"
printf '%s\n' "$out" | grep -q "^$routine in section " ||
    fail "gdb did not stop at $routine's first instruction"
pc=$(printf '%s\n' "$out" | grep -E "^(rip|pc) " | tail -n 1 | awk '{print $2}')
[ "$pc" = "$routine_at" ] || fail "stopped at $pc, the routine starts at $routine_at"
argument=$(printf '%s\n' "$out" | grep -E "^(rdi|x0|a0) " | tail -n 1 | awk '{print $2}')
[ "$argument" = "$text_at" ] || fail "the argument is $argument, the call's text is at $text_at"
echo "debug_sh_test: stopped at $routine ($pc) for call $call, on its text at $text_at"
