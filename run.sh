#!/bin/sh
# Builds the program quietly, then hands the terminal to it: the exit status is the key's code.
# `./run.sh mine.S other.c` builds it on your own routines instead, the project's C++ ones
# filling in any that your files leave out.
set -eu
. "$(dirname "$0")/scripts/build-on-routines.sh"
build_quietly try_string_routines
exec build/release/dialogue/try_string_routines
