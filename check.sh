#!/bin/sh
# Builds check_routines on your own routines (`./check.sh mine.S`), the project's C++ ones filling
# in any that your files leave out, and runs it: one line per routine, ok or FAULT and why.
usage="usage: ./check.sh [--target NAME] [asm | cpp | FILE...]
Builds check_routines on your routine files (.c, .cpp, .S, .s, .asm; any mix), the project's
C++ versions filling in what they leave out, and checks each routine: ok, or FAULT and why.
With no file it checks the project's C++ routines; with asm, its assembly for the target.
  --target NAME   build for another target and check there, under its emulator
  --              the names after it are files, even when they start with a dash
  -h, --help      this text
Exit status: 0 all ok, 1 a fault, 2 could not check, 3 the files do not build or are refused.
Example: ./check.sh --target mips32 mine.S"
set -eu
# Before anything of the user's files runs, their objects are read (grade/object_rules.py, which
# ./grade.sh refuses by too): code run at the program's start or end, or a name of the C
# library's or of the checker's own, refuses them with a line for each, and nothing is run.
refuse_objects() { # built | after-failed-build
    case $routines in cpp | asm) return 0 ;; esac
    command -v python3 >/dev/null || cannot_build "python3 is needed to read your files' objects"
    if [ "$1" = built ]; then set --; else set -- --after-failed-build; fi
    refused=0
    python3 "$root/grade/object_rules.py" "$build_folder" "${OLDPWD:-$root}" "$routines" "$@" >&2 ||
        refused=$?
    case $refused in
    0) ;;
    3) echo "$command_name: your files are refused: nothing of them was run" >&2; exit 3 ;;
    *) cannot_build "your files' objects could not be read" ;;
    esac
}
on_build_failure="refuse_objects after-failed-build"
build_failure_status=3
. "$(dirname -- "$0")/scripts/build-on-routines.sh"
# The verdicts come from the judge, which calls the routines from outside in a witness process of
# their own beside check_routines' run; under wine, where it has none, from check_routines alone.
judged=true
if [ "$target_emulator" = wine ] || [ "$(uname -s)" != Linux ]; then
    judged=false
    build_quietly check_routines
else
    build_quietly check_routines witness_host judge_built
fi
refuse_objects built
emulator=""
if [ "$target_emulator" = qemu ] && [ "${target_triplet%%-*}" != i686 ]; then
    emulator=qemu-${target_triplet%%-*}
    QEMU_LD_PREFIX=/usr/$target_triplet
    export QEMU_LD_PREFIX
fi
program=$(built_program checker check_routines)
routine_count=$(grep -c '^ROUTINE(' "$root/routines/routine_list.def")

# A word as a POSIX shell reads it back, quoted where it has to be.
shell_word() {
    case $1 in
    *[!A-Za-z0-9_/.:=+-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
    *) printf '%s' "$1" ;;
    esac
}
# The line that runs a failing call again names the program as the program knows itself, which
# under wine is a Windows path: it is given back as this machine's path, with the emulator in
# front of it, so that it pastes into a shell as it is.
again=$(shell_word "$program")
runner=$(target_runner)
if [ -n "$runner" ]; then
    again="$(shell_word "${runner%% *}")${runner#"${runner%% *}"} $again"
fi

# What each of the user's routines calls outside their files, said on its line: a routine calls
# nothing. Found from the objects' relocations, where Python is there to read them.
outside=$build_folder/check-outside.$$
: >"$outside"
objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$build_folder/CMakeCache.txt")
if [ -n "$objdump" ] && command -v python3 >/dev/null &&
    [ -d "$build_folder/routines/CMakeFiles/routines_chosen.dir" ] && [ "$routines" != asm ]; then
    find "$build_folder/routines/CMakeFiles/routines_chosen.dir" -name '*.o' -o -name '*.obj' |
        while IFS= read -r object; do printf '%s\0' "$object"; done |
        xargs -0 python3 "$root/grade/calls_outside.py" "$objdump" >"$outside" 2>/dev/null || : >"$outside"
fi

# The command that checks, as words: the runner's split, the paths whole.
# shellcheck disable=SC2086 # the runner is words, or nothing
set -- $runner "$program"
if $judged; then
    set -- --witness "$(built_program checker witness_host)" -- "$@"
    [ -z "$emulator" ] || set -- --emulator "$emulator" "$@"
    [ ! -f "$build_folder/routine_origins.txt" ] ||
        set -- --origins "$build_folder/routine_origins.txt" "$@"
    set -- "$build_folder/host-judge/judge" --target "$target" "$@"
fi
status=$build_folder/check-status.$$
{
    code=0
    with_build_lock "$@" || code=$?
    echo "$code" >"$status"
} | awk -v again="$again" -v count="$routine_count" -v status="$status" -v outside="$outside" '
    BEGIN {
        while ((getline line < outside) > 0) {
            at = index(line, ": ")
            name = substr(line, 1, at - 1)
            if (sub(/ system call$/, "", name)) asks_system[name] = substr(line, at + 2)
            else calls[name] = substr(line, at + 2)
        }
    }
    # A routine whose code holds a system call gets the grader'"'"'s verdict on it, whatever its
    # run showed, and no call to make again.
    /^    again, alone: / && replaced_last { next }
    sub(/^    again, alone: [^ ]+ --call /, "    again, alone: " again " --call ") { print; next }
    { replaced_last = 0 }
    /^[a-z_]+ (ok|FAULT)/ && ($1 in asks_system) {
        verdicts++
        replaced++
        replaced_last = 1
        origin = match($0, / \[[^]]*\]$/) ? substr($0, RSTART) : ""
        print $1 " FAULT " asks_system[$1] origin
        next
    }
    /^[a-z_]+ (ok|FAULT)/ {
        verdicts++
        if ($1 in calls) {
            # The names of what it calls say more than the judge saying that it called out.
            sub(/; calls code outside your files at run time/, "")
            told = "; calls " calls[$1] ", outside your files"
            if (match($0, / \[[^]]*\]$/)) $0 = substr($0, 1, RSTART - 1) told substr($0, RSTART)
            else $0 = $0 told
        }
    }
    { print }
    END { print verdicts + 0, replaced + 0 > (status ".verdicts") }' || {
    rm -f "$status" "$status.verdicts" "$outside"
    echo "$command_name: cannot check: the report could not be written" >&2
    exit 2
}
code=$(cat "$status")
read -r verdicts replaced <"$status.verdicts"
rm -f "$status" "$status.verdicts" "$outside"
[ "$code" -ne 0 ] || [ "$replaced" -eq 0 ] || code=1
# A run that says nothing wrong but gave fewer verdicts than there are routines checked nothing.
if [ "$code" -eq 0 ] && [ "$verdicts" -lt "$routine_count" ]; then
    echo "$command_name: cannot check: check_routines ended without a word wrong, but gave $verdicts of $routine_count verdicts" >&2
    exit 2
fi
exit "$code"
