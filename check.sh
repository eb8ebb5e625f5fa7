#!/bin/sh
# Builds check_routines on your own routines (`./check.sh mine.S`), the project's C++ ones filling
# in any that your files leave out, and runs it: one line per routine, ok or FAULT and why.
# With no file it checks the project's C++ routines; `./check.sh asm` its assembly ones;
# `./check.sh --target NAME ...` those of another target, run there (`./check.sh --target list`).
set -eu
. "$(dirname "$0")/scripts/build-on-routines.sh"
build_quietly check_routines
runner=$(target_runner)
[ -n "$runner" ] || run_built checker check_routines
# Under an emulator the line that runs a failing call again needs the emulator in front of it.
program=$(built_program checker check_routines)
status=$(mktemp)
{
    code=0
    $runner "$program" || code=$?
    echo "$code" >"$status"
} | sed "s|^    again, alone: |&$runner |"
code=$(cat "$status")
rm -f "$status"
exit "$code"
