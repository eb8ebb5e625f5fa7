#!/bin/sh
# Builds everything and runs every test, after installing what a fresh machine lacks for that.
# `./test.sh --target NAME [asm | files...]` does the same for another target, under its
# emulator, on the routines named; `./test.sh --target list` lists the targets.
set -eu
cd "$(dirname "$0")"
if [ $# -gt 0 ]; then
    exec scripts/test-target.sh "$@"
fi
scripts/setup.sh test
exec cmake --workflow --preset test
