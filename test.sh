#!/bin/sh
# Builds everything and runs every test, after installing what a fresh machine lacks for that.
set -eu
cd "$(dirname "$0")"
scripts/setup.sh test
exec cmake --workflow --preset test
