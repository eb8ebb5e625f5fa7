#!/bin/sh
# Builds the program quietly, then hands the terminal to it: the exit status is the key's code.
usage="usage: ./run.sh [--target NAME] [asm | cpp | FILE...]
Builds the dialogue quietly and runs it on this terminal: it asks for a line, shows its length,
its copy and its uppercase forms, then waits for one key; the exit status is that key's code.
With FILEs (.c, .cpp, .S, .s, .asm; any mix) it runs on your routines, the project's C++
versions filling in what they leave out; with asm, on the project's assembly for the target.
  --target NAME   build for another target and run there, under wine or qemu-user
  --              the names after it are files, even when they start with a dash
  -h, --help      this text
Example: ./run.sh mine.S"
set -eu
. "$(dirname -- "$0")/scripts/build-on-routines.sh"
build_quietly try_string_routines
# Which routines are the user's, on standard error: the dialogue's own output stays as it is.
if [ -f "$build_folder/routine_origins.txt" ]; then
    cat "$build_folder/routine_origins.txt" >&2
fi
run_built dialogue try_string_routines
