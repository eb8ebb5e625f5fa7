#!/bin/sh
# The time ./grade.sh takes for a class of seven different submissions, each COPIES times
# (30 by default: 210 submissions), in the sandbox and with --no-sandbox, on JOBS cores (every
# core by default), the kit built first so that it is not counted. The class is the graded
# class's submissions that end by themselves: not the one that hangs, forks or eats memory,
# whose cost is their limits'. Best on a quiet machine: `bench/grade-speed.sh [COPIES [JOBS]]`.
set -eu
cd "$(dirname "$0")/.."
copies=${1:-30}
jobs=${2:-$(nproc)}
class=$(mktemp -d)
trap 'rm -rf "$class"' EXIT
for student in correct faulty not_submitted build_fails calls_outside system_call writes_outside; do
    for copy in $(seq -w 1 "$copies"); do
        cp -rL "tests/grade_class/$student" "$class/$student-$copy"
    done
done
./grade.sh --no-sandbox --jobs "$jobs" tests/grade_class/correct >/dev/null 2>&1
seconds() {
    start=$(date +%s.%N)
    ./grade.sh "$@" --jobs "$jobs" "$class"/* >/dev/null 2>&1 || echo "grade.sh $* failed" >&2
    echo "$(date +%s.%N) - $start" | bc
}
set -- "$class"/*
echo "$# submissions, --jobs $jobs:"
echo "  in the sandbox: $(seconds) s"
echo "  --no-sandbox:   $(seconds --no-sandbox) s"
