#!/bin/sh
# Builds the program quietly, then hands the terminal to it: the exit status is the key's code.
# `./run.sh mine.S other.c` builds it on your own routines instead, the project's C++ ones
# filling in any that your files leave out.
set -eu
. "$(dirname "$0")/scripts/routines-arguments.sh"
cd "$root"
scripts/setup.sh run "$@"
mkdir -p build
log=build/run-build.log
if ! { cmake --preset release -DROUTINES="$routines" &&
    cmake --build --preset release; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed; its output is above and in $log" >&2
    exit 1
fi
exec build/release/dialogue/try_string_routines
