#!/bin/sh
# Builds check_routines on your own routines (`./check.sh mine.S`), the project's C++ ones filling
# in any that your files leave out, and runs it: one line per routine, ok or FAULT and why.
# With no file it checks the project's C++ routines; `./check.sh asm` its assembly ones.
set -eu
. "$(dirname "$0")/scripts/routines-arguments.sh"
cd "$root"
scripts/setup.sh run "$@"
mkdir -p build
log=build/check-build.log
if ! { cmake --preset release -DROUTINES="$routines" &&
    cmake --build --preset release --target check_routines; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "check.sh: the build failed; its output is above and in $log" >&2
    exit 1
fi
exec build/release/checker/check_routines
