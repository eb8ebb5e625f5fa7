# Sourced by run.sh, check.sh and bench.sh: reads `[--target NAME] [asm | cpp | files...]` (see
# scripts/targets.sh), sets root to the project's folder, and the folder that build_quietly
# builds in: build/release for this machine (bench.sh sets its own), else build/<target>-run, a
# release build for the target.
root=$(cd "$(dirname "$0")" && pwd)
. "$root/scripts/targets.sh"
# The files are named from where the command was run, so they are read before going to the root.
parse_target_and_routines "$@"
cd "$root"
[ "${1:-}" = --target ] && shift 2
if [ "$target" = native ]; then
    build_folder=$root/build/release
    configure_options="--preset release"
else
    build_folder=$root/build/$target_build-run
    configure_options="$target_configure -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release"
    scripts/setup.sh target "$target" $target_packages
fi
scripts/setup.sh run "$@"

# A program built for the target, by its whole path, so that a command it prints can be run
# again from anywhere.
built_program() { # folder below the build, program's name
    program=$build_folder/$1/$2
    [ -f "$program.exe" ] && program=$program.exe
    echo "$program"
}

# Runs it there: under wine, qemu-user or as it is.
run_built() { # folder below the build, program's name
    # shellcheck disable=SC2046 # the runner is words, or nothing
    exec $(target_runner) "$(built_program "$1" "$2")"
}

# What of the build's log is shown: `warnings`, the diagnostics on the user's own files (the
# files in $routines), each with the source lines the compiler quotes under it; `failure`, the
# diagnostic that stopped the build: the errors on the user's files, else the first error on any
# file, else the linker's complaint, else CMake's first error, else the log's end.
show_from_log() { # warnings | failure
    awk -v files="$routines" -v mode="$1" '
    BEGIN { count = (files == "cpp" || files == "asm") ? 0 : split(files, mine, ";") }
    function on_mine(line,   i) {
        for (i = 1; i <= count; i++) if (index(line, mine[i] ":") == 1) return 1
        return 0
    }
    { log_lines[NR] = $0 }
    # An address that does not fit where the user wrote it (`movl $area, %eax` in a program
    # loaded above 4 GiB): the line that writes it, and how to write it relative to rip instead.
    # NASM names no line on Windows, nor the whole file, so there its object must tell.
    /relocation truncated to fit: / { for (i = 1; i <= count; i++) {
        name = mine[i]
        sub(/.*\//, "", name)
        at = index($0, mine[i] ":")
        if (at || index($0, "/" name ".o:") || index($0, "/" name ".obj:")) {
            finish()
            too_far(mine[i], at ? substr($0, at + length(mine[i]) + 1) : "")
            next
        }
    } }
    function too_far(file, rest,   line, n, text, nasm, registers, parts, i, symbol, to, fix) {
        line = match(rest, /^[0-9]+:/) ? substr(rest, 1, RLENGTH - 1) : ""
        nasm = file ~ /\.asm$/
        registers = "^([re]?[a-ds][xil]|[re]?[sb]p|r[0-9]+[dwb]?|rel|[a-z]*word|byte|ptr)$"
        # Without the line from the linker, the first that moves a label into a register.
        while ((getline text < file) > 0) {
            if (++n == line) break
            if (line == "" &&
                match(text, /^[ \t]*mov[ \t]+[a-z0-9]+[ \t]*,[ \t]*[A-Za-z_.][A-Za-z0-9_.]*/)) {
                symbol = substr(text, 1, RLENGTH)
                sub(/^.*,[ \t]*/, "", symbol)
                if (symbol !~ registers) line = n
                symbol = ""
                if (line != "") break
            }
        }
        close(file)
        if (line == "" || n != line) text = ""
        # The operands alone, and of them the first that names a label.
        sub(nasm ? ";.*" : "(#|//).*", "", text)
        sub("^[ \t]*([A-Za-z_.][A-Za-z0-9_.]*:)?[ \t]*[A-Za-z.]+[ \t]+", "", text)
        sub("[ \t]+$", "", text)
        n = split(text, parts, nasm ? "[][ \t,+*]+" : "[ \t,()]+")
        for (i = 1; i <= n && symbol == ""; i++)
            if (parts[i] ~ /^[$]?[A-Za-z_.]/ && parts[i] !~ (nasm ? registers : "^%"))
                symbol = parts[i]
        # The register it goes to, whole: eax is rax, r8d is r8.
        to = nasm ? parts[1] : parts[n]
        sub("^%?e", (nasm ? "" : "%") "r", to)
        if (to ~ /^%?r[0-9]+d$/) sub(/d$/, "", to)
        if (nasm && text ~ "[[]" symbol "]") fix = "`[rel " symbol "]`"
        else if (nasm && text ~ /\[/) fix = "`lea rax, [rel " symbol "]` and address through rax"
        else if (nasm) fix = "`lea " to ", [rel " symbol "]`"
        else if (symbol ~ /^[$]/)
            fix = "`leaq " substr(symbol, 2) "(%rip), " (to ~ /^%r/ ? to : "%rax") "`"
        else if (text ~ symbol "[(]%")
            fix = "`leaq " symbol "(%rip), %rax` and address through %rax"
        else fix = "`" symbol "(%rip)`"
        sub(/^[$]/, "", symbol)
        text = file ":" line ": error: the address of " symbol " does not fit 32 bits here: " \
               "write " fix
        if (symbol == "")
            text = file ": error: an address does not fit 32 bits here: take it relative to rip, " \
                   (nasm ? "`lea rax, [rel LABEL]`" : "`leaq LABEL(%rip), %rax`")
        if (!(text in said) && ++errors_on_mine <= 5) print text
        said[text] = 1
    }
    # A block: a line naming a file, and the indented lines that quote its source under it.
    /^[ \t]/ && in_block { block = block "\n" $0; next }
    { finish(); in_block = 0 }
    on_mine($0) { in_block = 1; block = $0; next }
    /^[^ :][^:]*:[0-9]+(:[0-9]+)?: (fatal )?[Ee]rror/ && other_error == "" {
        in_block = 2; block = $0; next
    }
    /multiple definition of|undefined reference to/ && linker_error == "" { linker_error = $0 }
    /^CMake Error/ && cmake_error == "" { in_cmake_error = 1 }
    in_cmake_error { if ($0 == "") in_cmake_error = 0; else cmake_error = cmake_error $0 "\n" }
    function finish() {
        if (in_block == 1) {
            if (mode == "warnings") print block
            else if (block ~ /[Ee]rror/ && ++errors_on_mine <= 5) print block
        } else if (in_block == 2) other_error = block
        in_block = 0
    }
    END {
        finish()
        if (mode != "failure") exit
        if (errors_on_mine > 5) print "... and " errors_on_mine - 5 " more errors on your files"
        if (errors_on_mine) exit
        if (other_error != "") print other_error
        else if (linker_error != "") print linker_error
        else if (cmake_error != "") printf "%s", cmake_error
        else for (i = (NR > 20 ? NR - 19 : 1); i <= NR; i++) print log_lines[i]
    }'
}

# Builds the given targets on the chosen routines. The output of CMake and of the build stays in
# the log; shown are the compilers' and assemblers' warnings on the user's files, and on a failure
# what stopped it, first, then where the log is. The origins of the routines are shown from where
# the user named the files (cd "$root" left that folder in OLDPWD). ROUTINES_BUILD_FOLDER, when
# set, is built in instead, with the log in it: the tests leave the user's build as it was.
build_quietly() {
    log=$root/build/$(basename "$0" .sh)-build.log
    if [ -n "${ROUTINES_BUILD_FOLDER:-}" ]; then
        case $ROUTINES_BUILD_FOLDER in
        /*) build_folder=$ROUTINES_BUILD_FOLDER ;;
        *) build_folder=$root/$ROUTINES_BUILD_FOLDER ;;
        esac
        log=$build_folder/$(basename "$0" .sh)-build.log
    fi
    mkdir -p "$(dirname "$log")"
    # shellcheck disable=SC2086 # the preset and its options, one word each
    if { cmake $configure_options -B "$build_folder" -DROUTINES="$routines" \
        -DROUTINES_NAMED_FROM="${OLDPWD:-$root}" &&
        cmake --build "$build_folder" --target "$@"; } >"$log" 2>&1; then
        show_from_log warnings <"$log" >&2
        return
    fi
    show_from_log failure <"$log" >&2
    # A file written for another processor: say which, where the assembler of one takes it.
    [ "$routines" = cpp ] || [ "$routines" = asm ] || {
        old_ifs=$IFS
        IFS=';'
        for file in $routines; do
            IFS=$old_ifs
            grep -q "^$file:[0-9]*: Error" "$log" || continue
            takers=$(targets_that_assemble "$file")
            [ -n "$takers" ] && echo "$(basename "$0"): $file is not assembly for $target but" \
                "for $takers: try --target ${takers%%,*}" >&2
        done
        IFS=$old_ifs
    }
    echo "$(basename "$0"): the build failed; the rest of its output is in $log" >&2
    exit 1
}
