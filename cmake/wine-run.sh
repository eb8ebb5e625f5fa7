#!/bin/sh
# Runs a Windows program under wine, in a prefix of its own that the first run creates.
# `wine-run.sh --stop` ends that prefix's wineserver.
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/try-string-routines-wine-$(id -u)}"
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
if [ "$1" = --stop ]; then
    wineserver -k 2>/dev/null # fails only when no server runs, which is as good
    exit 0
fi
exec wine "$@"
