#!/bin/sh
# Grades a class: each student's submission checked on its own, in a sandbox, with the table on
# the terminal and the reports that autograders read.
usage="usage: ./grade.sh [--target NAME] [--jobs N] [--junit FILE] [--json FILE] [--gradescope FILE]
                  [--points a,b,c,d[,e]] [--no-sandbox] SUBMISSION...
Grades each SUBMISSION, a folder of one student's routine files (.c, .cpp, .S, .s, .asm; any
mix; the folder's name is the student's) or a single file, alone: a routine it does not define
is not submitted, and nothing stands in for it. Builds check_routines without routines once,
then only compiles and links each submission's files against it, in parallel, each in a
bubblewrap sandbox that shows it the toolchain, the kit's libraries and headers and its own
files only: no network, capped private folders, limits on processes, memory, CPU time, file
size and output. Its objects are refused before anything of them runs when they hold code run
at start-up, a main, or a name of the C library's or the checker's own.
  --target NAME      grade routines for another target, under its emulator
  --jobs N           submissions graded at once (default: every core; at most 4 a core, 256)
  --junit FILE       JUnit XML: a testsuite per submission, a testcase per routine
  --json FILE        the whole grade as JSON (grade/grade-report.schema.json)
  --gradescope FILE  Gradescope's results.json (with several submissions, {student} in FILE)
  --points a,b,c,d   each routine's points (default 1 each); a fifth number, points for calling
                     nothing outside the files
  --no-sandbox       grade without the sandbox, where bubblewrap cannot run
  -h, --help         this text
Exit status: 0 when grading ran, whatever the verdicts; 2 when it could not (the project's own
routines, graded first, did not all pass; a report could not be written); 130 when interrupted.
Example: ./grade.sh --junit class.xml submissions/*"
set -eu
root=$(cd -- "$(dirname -- "$0")" && pwd)
. "$root/scripts/targets.sh"

target=native
jobs=$(nproc 2>/dev/null || echo 2)
sandbox=bwrap
set_option() { # variable, option, value
    [ -n "$3" ] || show_usage "$2 needs a value"
    eval "$1=\$3"
}
reports=""
submissions_given=false
# The options first, in either spelling; what follows them (or --) is the submissions, kept in
# the positional parameters as given.
while [ $# -gt 0 ]; do
    case $1 in
    -h | --help) show_usage; exit 0 ;;
    --no-sandbox) sandbox=none; shift ;;
    --target | --jobs | --junit | --json | --gradescope | --points)
        [ $# -ge 2 ] || show_usage "$1 needs a value"
        option=${1#--}
        shift
        value=$1
        shift
        set -- "--$option=$value" "$@"
        ;;
    --target=*) set_option target --target "${1#*=}"; shift ;;
    --jobs=*) set_option jobs --jobs "${1#*=}"; shift ;;
    --junit=* | --json=* | --gradescope=* | --points=*)
        option=${1%%=*}
        value=${1#*=}
        [ -n "$value" ] || show_usage "$option needs a value"
        case $value in /*) ;; *) [ "$option" = --points ] || value=$PWD/$value ;; esac
        reports="$reports$option=$value
"
        shift
        ;;
    --) shift; break ;;
    -*) [ -e "$1" ] && break; show_usage "no option $1" ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || show_usage "no submission to grade"
case $jobs in '' | *[!0-9]* | 0) show_usage "--jobs takes a number of submissions, 1 or more" ;; esac
if [ "$target" = list ]; then
    list_targets
    exit 0
fi
find_target "$target" || exit 2
if [ "$target_emulator" = wine ]; then
    echo "grade.sh: --target $target is not graded: its programs run under wine, which the sandbox cannot hold" >&2
    exit 2
fi

# The submissions by their whole paths, before going to the root.
count=$#
for submission in "$@"; do
    [ -e "$submission" ] || [ -L "$submission" ] || { echo "grade.sh: $submission is no submission: neither a folder nor a file" >&2; exit 2; }
    case $submission in /*) path=$submission ;; *) path=$PWD/$submission ;; esac
    set -- "$@" "$path"
done
shift "$count"
cd "$root"

scripts/setup.sh grade
if [ "$target" != native ]; then
    # shellcheck disable=SC2086 # one word a package
    scripts/setup.sh target "$target" $target_packages
fi
if [ "$sandbox" = bwrap ]; then
    why=$(python3 -c 'import sys; sys.path.insert(0, "grade"); import sandbox; print(sandbox.usable() or "")')
    if [ -n "$why" ]; then
        echo "grade.sh: cannot grade in the sandbox: $why. ./grade.sh --no-sandbox grades without it, running the students' code unconfined." >&2
        exit 2
    fi
fi

# The kit, built once for the target, and the submissions' own folders in it. ROUTINES_BUILD_FOLDER,
# when set, is where it is built instead of build/.
builds=${ROUTINES_BUILD_FOLDER:-$root/build}
kit=$builds/grade-$target_build
log=$kit-build.log
mkdir -p "$builds" 2>/dev/null && [ -w "$builds" ] ||
    { echo "grade.sh: cannot grade: cannot write the build folder $builds" >&2; exit 2; }
# Another grading's build of the kit is waited for; while this one grades, it holds the kit's
# lock shared, so that no other rebuilds the kit under it.
if command -v flock >/dev/null; then
    exec 9>"$kit.lock"
    flock 9
fi
# shellcheck disable=SC2086 # the preset and its options, one word each
if ! { cmake $target_configure -B "$kit" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$kit" --target grade_probe; } >"$log" 2>&1; then
    echo "grade.sh: cannot grade: the grading kit did not build; its log is $log" >&2
    exit 2
fi
command -v flock >/dev/null && flock -s 9
runner=$(target_runner)
# The project's own routines for the target, graded before the class: a grading that cannot
# grade them stops, rather than charge every student for what is wrong with this machine.
if [ "$target" = native ]; then
    reference=$root/routines
else
    reference=$root/targets/$(target_rows | awk -v name="$target" '$1 == name { print $2 }')/routines.S
fi
# The report options, one a line, become grade.py's arguments.
old_ifs=$IFS
IFS='
'
# shellcheck disable=SC2086 # one report option a line
set -- $reports --root "$root" --kit "$kit" --target "$target" --runner "$runner" \
    --work "$kit/submissions" --jobs "$jobs" --sandbox "$sandbox" --reference "$reference" -- "$@"
IFS=$old_ifs
exec python3 "$root/grade/grade.py" "$@"
