#!/bin/sh
# Builds check_routines on your own routines (`./check.sh mine.S`), the project's C++ ones filling
# in any that your files leave out, and runs it: one line per routine, ok or FAULT and why.
usage="usage: ./check.sh [--target NAME] [asm | cpp | FILE...]
Builds check_routines on your routine files (.c, .cpp, .S, .s, .asm; any mix), the project's
C++ versions filling in what they leave out, and checks each routine: ok, or FAULT and why.
With no file it checks the project's C++ routines; with asm, its assembly for the target.
  --target NAME   build for another target and check there, under its emulator
  --              the names after it are files, even when they start with a dash
  -h, --help      this text
Exit status: 0 all ok, 1 a fault, 2 could not check.
Example: ./check.sh --target mips32 mine.S"
set -eu
. "$(dirname -- "$0")/scripts/build-on-routines.sh"
build_quietly check_routines
program=$(built_program checker check_routines)
routine_count=$(grep -c '^ROUTINE(' "$root/routines/routine_list.def")

# A word as a POSIX shell reads it back, quoted where it has to be.
shell_word() {
    case $1 in
    *[!A-Za-z0-9_/.:=+-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
    *) printf '%s' "$1" ;;
    esac
}
# The line that runs a failing call again names the program as the program knows itself, which
# under wine is a Windows path: it is given back as this machine's path, with the emulator in
# front of it, so that it pastes into a shell as it is.
again=$(shell_word "$program")
runner=$(target_runner)
if [ -n "$runner" ]; then
    again="$(shell_word "${runner%% *}")${runner#"${runner%% *}"} $again"
fi

status=$build_folder/check-status.$$
{
    code=0
    with_build_lock $runner "$program" || code=$?
    echo "$code" >"$status"
} | awk -v again="$again" -v count="$routine_count" -v status="$status" '
    sub(/^    again, alone: [^ ]+ --call /, "    again, alone: " again " --call ") { print; next }
    /^[a-z_]+ (ok|FAULT)/ { verdicts++ }
    { print }
    END { print verdicts + 0 > (status ".verdicts") }' || {
    rm -f "$status" "$status.verdicts"
    echo "$command_name: cannot check: the report could not be written" >&2
    exit 2
}
code=$(cat "$status")
verdicts=$(cat "$status.verdicts")
rm -f "$status" "$status.verdicts"
# A run that says nothing wrong but gave fewer verdicts than there are routines checked nothing.
if [ "$code" -eq 0 ] && [ "$verdicts" -lt "$routine_count" ]; then
    echo "$command_name: cannot check: check_routines ended without a word wrong, but gave $verdicts of $routine_count verdicts" >&2
    exit 2
fi
exit "$code"
