#!/bin/sh
# Builds everything and runs every test, after installing what a fresh machine lacks for that.
# `./test.sh --target NAME [asm | files...]` does the same for another target, under its
# emulator, on the routines named; `./test.sh --target list` lists the targets.
set -eu
if [ $# -gt 0 ]; then
    exec "$(dirname "$0")/scripts/test-target.sh" "$@"
fi
cd "$(dirname "$0")"
scripts/setup.sh test
exec cmake --workflow --preset test
