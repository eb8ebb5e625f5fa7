# Sourced by the scripts that take `--target NAME`, after setting root: the targets the project
# builds and tests, from the table in targets/targets.txt (its head says what each column means).
# `native` is this machine's own, whichever row it matches.

target_rows() {
    grep -v '^#' "$root/targets/targets.txt"
}

# The row of this machine's own target, empty when the project has no assembly for it.
native_row() {
    built_here="$(uname -s)/$(uname -m)"
    target_rows | while read -r _name _folder built_for _rest; do
        if printf '%s\n' "$built_here" | grep -Eq -- "$built_for"; then
            target_rows | grep -- "^$_name "
            break
        fi
    done
}

# The calling convention in words: what follows the six columns before it.
convention_of() { # row
    printf '%s\n' "$1" | sed -E 's/^([^ ]+ +){6}//'
}

# `--target list`: one line a target, with its calling convention; the rows built only natively
# stand as `native`, this machine's own.
list_targets() {
    row=$(native_row)
    convention=$(uname -m)
    [ -n "$row" ] && convention=$(convention_of "$row")
    printf '%-8s %s\n' native "this machine's own: $convention"
    target_rows | while read -r name _folder _built_for triplet _rest; do
        [ "$triplet" = - ] && continue
        printf '%-8s %s\n' "$name" "$(convention_of "$(target_rows | grep -- "^$name ")")"
    done
}

# Sets, for the target named, target_triplet (empty natively), target_emulator (qemu, wine or
# empty), target_packages, target_configure (the options that configure a build for it) and
# target_build (its build folders' name); or says which targets there are and fails.
find_target() { # name
    if [ "$1" = native ]; then
        target_triplet="" target_emulator="" target_packages=""
        target_configure="--preset test" target_build=test
        return 0
    fi
    row=$(target_rows | grep -- "^$1 " || true)
    # shellcheck disable=SC2086 # the row's columns, one word each
    [ -n "$row" ] && set -- $row
    if [ -z "$row" ] || [ "$4" = - ]; then
        echo "$command_name: no target '$1'; the targets are:" >&2
        list_targets >&2
        return 1
    fi
    target_triplet=$4
    target_emulator=$5
    [ "$target_emulator" = - ] && target_emulator=""
    target_packages=$(echo "$6" | tr , ' ')
    [ "$target_packages" = - ] && target_packages=""
    target_configure="--preset cross -DCROSS_TARGET=$1"
    target_build=$1
}

# The command that runs a program built for the target: nothing in front of it natively, wine or
# qemu-user (through targets/qemu-run.sh, with the target's libraries) where the table says so.
target_runner() {
    case $target_emulator in
    wine) echo "$root/targets/wine-run.sh" ;;
    qemu) echo "$root/targets/qemu-run.sh $target_triplet" ;;
    esac
}

# The command the user ran, for messages: the scripts behind test.sh speak as test.sh.
command_name=${COMMAND_NAME:-$(basename -- "$0")}

# The usage of the command ($usage, which each script sets before sourcing this), with the
# targets and an example; on standard output for --help, else on standard error with status 2.
show_usage() { # [error message]
    if [ $# -eq 0 ]; then
        printf '%s\n\nThe targets:\n' "$usage"
        list_targets
        return
    fi
    {
        echo "$command_name: $1"
        printf '%s\n' "$usage" | sed -n '1p'
        echo "See '$command_name --help'."
    } >&2
    exit 2
}

# Reads `[--target NAME] [asm | cpp | FILE...]` in any order: `--target=NAME` too, `--` before
# files whose names start with a dash, `-h` or `--help` for the usage. Sets target (native by
# default) and its target_* values; routines to the value of ROUTINES they ask for (cpp with
# none, asm for `asm`, else the files, made absolute, parted by ';'); routines_label to what a
# build folder on them is called after (empty for cpp, -asm, or -mine- and a checksum of the
# files' paths, so that each set of files gets a build of its own); uses_nasm when a file is
# NASM's. `--target list` lists the targets and ends the script.
parse_target_and_routines() {
    target=native
    routines=cpp
    routines_label=""
    uses_nasm=false
    files_only=false
    while [ $# -gt 0 ]; do
        argument=$1
        shift
        if ! $files_only; then
            case $argument in
            -h | --help) show_usage; exit 0 ;;
            --target)
                [ $# -gt 0 ] || show_usage "--target needs a name (--target list lists them)"
                target=$1
                shift
                continue
                ;;
            --target=*) target=${argument#--target=}; continue ;;
            --) files_only=true; continue ;;
            asm | cpp) routines=$argument; continue ;;
            -*) [ -f "$argument" ] || show_usage "no option $argument" ;;
            esac
        fi
        add_routine_file "$argument"
    done
    if [ "$target" = list ]; then
        list_targets
        exit 0
    fi
    find_target "$target" || exit 2
    case $routines in
    asm) routines_label=-asm ;;
    cpp) routines_label="" ;;
    *) routines_label=-mine-$(printf '%s' "$routines" | cksum | cut -d' ' -f1) ;;
    esac
}

# One of the user's files, added to routines by its whole path.
add_routine_file() { # file
    if [ ! -f "$1" ]; then
        echo "$command_name: $1 is not a file" >&2
        exit 2
    fi
    case $1 in
    *.c | *.cpp | *.cc | *.cxx | *.S | *.s) ;;
    *.asm) uses_nasm=true ;;
    *)
        echo "$command_name: $1 is not a routine file: give .c, .cpp, .S, .s or .asm files" >&2
        exit 2
        ;;
    esac
    path=$(cd -- "$(dirname -- "$1")" && pwd)/$(basename -- "$1")
    case $path in
    *\;*) echo "$command_name: $1: a path with ';' cannot be passed to CMake" >&2; exit 2 ;;
    esac
    case $routines in
    asm | cpp) routines=$path ;;
    *) routines="$routines;$path" ;;
    esac
}

# The targets other than the chosen one whose assembler takes the file, one line: for a file
# that does not assemble for the chosen target, so that the user learns which processor it is
# written for. Only the compilers installed here are asked; empty when none takes it.
targets_that_assemble() { # file
    case $1 in
    *.S) language=assembler-with-cpp ;;
    *.s) language=assembler ;;
    *) return 0 ;;
    esac
    takers=""
    for name in native $(target_rows | while read -r name _f _b triplet _r; do
        [ "$triplet" = - ] || echo "$name"
    done); do
        [ "$name" = "$target" ] && continue
        compiler=cc
        [ "$name" = native ] || compiler=$(target_rows | grep -- "^$name " | awk '{ print $4 }')-gcc
        command -v "$compiler" >/dev/null || continue
        if "$compiler" -c -x "$language" "$1" -o /dev/null 2>/dev/null; then
            takers=${takers:+$takers, }$name
        fi
    done
    echo "$takers"
}
