# Sourced by run.sh, check.sh and bench.sh: reads `[--target NAME] [asm | cpp | files...]` (see
# scripts/targets.sh), sets root to the project's folder, and the folder that build_quietly
# builds in: build/release for this machine (or build/$bench_kind for bench.sh), else
# build/<preset>-run, a release build for the target.
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
. scripts/targets.sh
parse_target_and_routines "$@"
[ "${1:-}" = --target ] && shift 2
if [ "$target" = native ]; then
    build_folder=build/release
    configure_options="--preset release"
else
    build_folder=build/$target_preset-run
    configure_options="--preset $target_preset -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release"
    scripts/setup.sh target "$target" $target_packages
fi
scripts/setup.sh run "$@"

# The program built for the target, and what runs it there (wine, qemu-user or nothing).
built_program() { # folder below the build, program's name
    program=$build_folder/$1/$2
    [ -f "$program.exe" ] && program=$program.exe
    echo "$(target_runner) $program"
}

# Builds the given targets on the chosen routines, showing the build's output only if it fails.
build_quietly() {
    mkdir -p build
    log=build/$(basename "$0" .sh)-build.log
    # shellcheck disable=SC2086 # the preset and its options, one word each
    if ! { cmake $configure_options -B "$build_folder" -DROUTINES="$routines" &&
        cmake --build "$build_folder" --target "$@"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "$(basename "$0"): the build failed; its output is above and in $log" >&2
        exit 1
    fi
}
