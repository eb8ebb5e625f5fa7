#!/bin/sh
# The commands as a user types them: their options in any order, --help, mistakes in the command
# line, file names that a shell or CMake could take apart, runs side by side, and a machine that
# cannot build, each said in one line with the status that means it. Run by ctest as
# `command_line_test.sh ROOT WORK`, the builds made below WORK.
set -u
root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/files"
export ROUTINES_BUILD_FOLDER="$work/builds"
correct=$root/tests/grade_class/not_submitted/two.c
library_calls=$root/tests/correct/library_calls.c
faulty=$root/tests/faulty/copy_into_no_terminator.cpp
cp "$correct" "$work/files/-it's a \$name.c"
cp "$correct" "$work/files/correct.c"
cp "$faulty" "$work/files/faulty.cpp"
cp "$library_calls" "$work/files/library_calls.c"
: >"$work/files/notes.txt"
failures=0

# expect STATUS PATTERN COMMAND...: the command ends with STATUS, and what it writes (standard
# output and error together) matches the extended regular expression PATTERN, in which ~ stands
# for a line's end.
expect() {
    expected_status=$1
    pattern=$2
    shift 2
    output=$(cd "$work/files" && "$@" 2>&1 </dev/null)
    status=$?
    if [ "$status" -ne "$expected_status" ] || ! printf '%s\n' "$output" | tr '\n' '~' | grep -Eq -- "$pattern"; then
        echo "FAILED: $* (status $status, expected $expected_status; pattern $pattern)"
        printf '%s\n' "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}
four_ok='^count_length ok [^~]*~copy_into ok [^~]*~upper_to_scratch ok [^~]*~upper_in_place ok [^~]*~$'

for command in run check test bench; do
    expect 0 "^usage: \./$command\.sh [^~]*~.*~Example: [^~]*~~The targets:~native " \
        "$root/$command.sh" --help
    expect 0 "^usage: \./$command\.sh" "$root/$command.sh" -h
    expect 2 "^$command\.sh: no option --frobnicate~usage: \./$command\.sh [^~]*~See '$command\.sh --help'\.~$" \
        "$root/$command.sh" --frobnicate
done
expect 2 "^check\.sh: --target needs a name" "$root/check.sh" --target
expect 2 "^check\.sh: no target 'nowhere'; the targets are:" "$root/check.sh" --target=nowhere
expect 2 "^test\.sh: no target 'nowhere'" "$root/test.sh" --target nowhere
expect 0 "^native [^~]*~windows " "$root/test.sh" --target list
expect 2 "^check\.sh: notes\.txt is not a routine file: give \.c, \.cpp, \.S, \.s or \.asm files~$" \
    "$root/check.sh" notes.txt
expect 2 "^check\.sh: missing\.S is not a file~$" "$root/check.sh" missing.S

# The target before or after the files, in either spelling; a name with blanks, a quote, a
# dollar sign and a leading dash, after -- or alone.
expect 0 "$four_ok" "$root/check.sh" correct.c --target native
expect 0 "$four_ok" "$root/check.sh" --target=native correct.c
expect 0 "$four_ok" "$root/check.sh" -- "-it's a \$name.c"
expect 0 "$four_ok" "$root/check.sh" "-it's a \$name.c"

# What a routine calls outside the files is said on its line, and is no fault.
expect 0 "^count_length ok; calls strlen, outside your files \[library_calls\.c\]~" \
    "$root/check.sh" library_calls.c

# A faulty routine's line to run the call again pastes into a shell as it is.
again=$(cd "$work/files" && "$root/check.sh" faulty.cpp 2>/dev/null | sed -n 's/^    again, alone: //p')
output=$(sh -c "$again" 2>&1)
if ! printf '%s\n' "$output" | grep -q '^copy_into FAULT does not write the terminator'; then
    echo "FAILED: the again line \`$again\` gave: $output"
    failures=$((failures + 1))
fi

# Two checks side by side on other files each give the verdicts of their own files, round after
# round.
for round in 1 2 3; do
    (cd "$work/files" && "$root/check.sh" faulty.cpp >"$work/faulty.out" 2>&1; echo $? >"$work/faulty.status") &
    (cd "$work/files" && "$root/check.sh" correct.c >"$work/correct.out" 2>&1; echo $? >"$work/correct.status") &
    wait
    if [ "$(cat "$work/faulty.status")" != 1 ] || ! grep -q '^copy_into FAULT' "$work/faulty.out" ||
        [ "$(cat "$work/correct.status")" != 0 ] || grep -q FAULT "$work/correct.out"; then
        echo "FAILED: round $round of two checks side by side:"
        sed 's/^/    faulty: /' "$work/faulty.out"
        sed 's/^/    correct: /' "$work/correct.out"
        failures=$((failures + 1))
    fi
done

# What keeps a check from being made is said, with status 2, and never taken for a verdict.
expect 2 "^check\.sh: cannot check: TMPDIR names $work/nowhere, which is not a folder you can write to" \
    env TMPDIR="$work/nowhere" "$root/check.sh" correct.c
expect 2 "^check\.sh: cannot check: the build failed under a file size limit" \
    sh -c "ulimit -f 8 && ROUTINES_BUILD_FOLDER='$work/small' '$root/check.sh' correct.c"

# A routine whose code holds a system call gets the grader's words for it, by the same scan, and
# the status of a fault.
if [ "$(uname -m)" = x86_64 ]; then
    expect 1 "^count_length FAULT makes a system call \(syscall at count_length\+0x5\); a routine asks the system for nothing " \
        "$root/check.sh" "$root/tests/system_calls/x86_64_sysv.S"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
