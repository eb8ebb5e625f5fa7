#!/bin/sh
# Builds check_routines on your own routines (`./check.sh mine.S`), the project's C++ ones filling
# in any that your files leave out, and runs it: one line per routine, ok or FAULT and why.
# With no file it checks the project's C++ routines; `./check.sh asm` its assembly ones;
# `./check.sh --target NAME ...` those of another target, run there (`./check.sh --target list`).
set -eu
. "$(dirname "$0")/scripts/build-on-routines.sh"
build_quietly check_routines
run_built checker check_routines
