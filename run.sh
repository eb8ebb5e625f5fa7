#!/bin/sh
# Builds the program quietly, then hands the terminal to it: the exit status is the key's code.
# `./run.sh mine.S other.c` builds it on your own routines instead, the project's C++ ones
# filling in any that your files leave out; `./run.sh --target NAME ...` builds it for another
# target and runs it there, under wine or qemu-user (`./run.sh --target list`).
set -eu
. "$(dirname "$0")/scripts/build-on-routines.sh"
build_quietly try_string_routines
# Which routines are the user's, on standard error: the dialogue's own output stays as it is.
if [ -f "$build_folder/routine_origins.txt" ]; then
    cat "$build_folder/routine_origins.txt" >&2
fi
run_built dialogue try_string_routines
