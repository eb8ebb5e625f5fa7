#!/bin/sh
# Builds everything and runs every test, after installing what a fresh machine lacks for that.
usage="usage: ./test.sh [--target NAME [asm | cpp | FILE...]]
Builds the program, its unit tests and check_routines, and runs every test. With no option it
is this machine's whole suite (cmake --workflow --preset test). With --target NAME it builds
for that target on the routines named (the project's C++ ones by default, asm its assembly,
or your FILEs), runs the tests there under its emulator, then the terminal tests, built for
this machine, against the target's program.
  --target NAME   the target (--target native: this machine)
  -h, --help      this text
Example: ./test.sh --target arm32 asm"
set -eu
root=$(cd -- "$(dirname -- "$0")" && pwd)
if [ $# -eq 0 ]; then
    cd "$root"
    scripts/setup.sh test
    exec cmake --workflow --preset test
fi

. "$root/scripts/targets.sh"
# The files are named from where the command was run, so they are read before going to the root.
parse_target_and_routines "$@"
cd "$root"
# shellcheck disable=SC2086 # one word a package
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
