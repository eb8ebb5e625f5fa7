# Sourced by run.sh and check.sh: sets root to the project's folder and routines to the value of
# ROUTINES that the arguments ask for (cpp with none, asm for `asm`, else the files, absolute),
# then build_quietly builds the release preset on them.
root=$(cd "$(dirname "$0")" && pwd)
routines=cpp
if [ $# -gt 0 ]; then
    routines=""
    for file in "$@"; do
        if [ "$file" = asm ] || [ "$file" = cpp ]; then
            path=$file
        elif [ -f "$file" ]; then
            path=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
        else
            echo "$(basename "$0"): $file is not a file" >&2
            exit 1
        fi
        case $path in
        *\;*) echo "$(basename "$0"): $file: a path with ';' cannot be passed to CMake" >&2; exit 1 ;;
        esac
        routines=${routines:+$routines;}$path
    done
fi
cd "$root"
scripts/setup.sh run "$@"

# Builds the given targets of the release preset, showing the build's output only if it fails.
build_quietly() {
    mkdir -p build
    log=build/$(basename "$0" .sh)-build.log
    if ! { cmake --preset release -DROUTINES="$routines" &&
        cmake --build --preset release --target "$@"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "$(basename "$0"): the build failed; its output is above and in $log" >&2
        exit 1
    fi
}
