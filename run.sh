#!/bin/sh
# Builds the program quietly, then hands the terminal to it: the exit status is the key's code.
cd "$(dirname "$0")" || exit 1
mkdir -p build
log=build/run-build.log
if ! { cmake --preset release && cmake --build --preset release; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed; its output is above and in $log" >&2
    exit 1
fi
exec build/release/dialogue/try_string_routines
