#!/bin/sh
# `./test.sh --target NAME [asm | files...]`: builds the program, its unit tests and
# check_routines for the target named, on the routines asked for, and runs them there (under wine
# or qemu-user where the target needs it); then runs the terminal tests, built for this machine,
# against the target's program.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/targets.sh"
# The files are named from where the command was run, so they are read before going to the root.
parse_target_and_routines "$@"
cd "$root"
shift $#
scripts/setup.sh target "$target" $target_packages

jobs=$(nproc 2>/dev/null || echo 2)
# Under wine, now and then a program fails to start when many start at once (it ends with
# status 1 before its first byte, which no run of it alone has shown): there, and only there, a
# failed test gets one more try.
again=""
[ "$target_emulator" = wine ] && again="--repeat until-pass:2"
run_tests() { # build folder, then ctest's own arguments
    folder=$1
    shift
    # shellcheck disable=SC2086 # one option and its value, or nothing
    ctest --test-dir "$folder" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" \
        $again "$@"
}

build=build/$target_build$routines_label
# shellcheck disable=SC2086 # the preset and its options, one word each
cmake $target_configure -B "$build" -DROUTINES="$routines"
cmake --build "$build"
run_tests "$build"

[ "$target" = native ] && exit 0
# The terminal tests run here, on a pseudo-terminal, against the program built above.
program=$root/$build/dialogue/try_string_routines
case $target_emulator in
wine)
    against="-DWINDOWS_PROGRAM=$program.exe -DEMULATED_PROGRAMS="
    only='^wine\.'
    ;;
*)
    against="-DWINDOWS_PROGRAM= -DEMULATED_PROGRAMS=$target$routines_label:$target_triplet:$program"
    only='^emulated\.'
    ;;
esac
# shellcheck disable=SC2086 # two -D words
cmake --preset terminal $against >/dev/null
cmake --build build/terminal --target terminal_tests
run_tests build/terminal -R "$only"
