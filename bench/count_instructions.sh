#!/bin/sh
# Instructions executed by one whole run with a piped line and no terminal, beside those of
# /bin/true: callgrind counts instructions, so the figures repeat from run to run.
cd "$(dirname "$0")/.." || exit 1
program=${1:-build/bench/dialogue/try_string_routines}
instructions() {
    printf 'ciao\n' | setsid --wait valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
        2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
echo "$program: $(instructions "$program") instructions"
echo "/bin/true: $(instructions /bin/true) instructions"
