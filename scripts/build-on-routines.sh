# Sourced by run.sh, check.sh, bench.sh and debug.sh, which set $usage first: reads the command
# line (see parse_target_and_routines in scripts/targets.sh), sets root to the project's folder,
# and the folder that build_quietly builds in: build/release for this machine (bench.sh sets its
# own), else build/<target>-run, a release build for the target; either with the routines' label
# after it, so that runs on other files, side by side, never share a build.
root=$(cd -- "$(dirname -- "$0")" && pwd)
. "$root/scripts/targets.sh"

# What keeps the build from running at all: said in one line, with status 2, before a compiler
# or the checker could fail on it in words of their own.
cannot_build() { # why
    echo "$command_name: cannot check: $1" >&2
    exit 2
}
if [ -n "${TMPDIR:-}" ] && { [ ! -d "$TMPDIR" ] || [ ! -w "$TMPDIR" ]; }; then
    cannot_build "TMPDIR names $TMPDIR, which is not a folder you can write to (the compilers write their temporary files there)"
fi
# A write past the file size limit then fails with an error, rather than ending the command by
# SIGXFSZ without a word; the programs started from here inherit that.
trap '' XFSZ

# The files are named from where the command was run, so they are read before going to the root.
parse_target_and_routines "$@"
cd "$root"
# ROUTINES_BUILD_FOLDER, when set, is the folder the builds are made in instead of build/: the
# tests leave the user's builds as they were.
builds=${ROUTINES_BUILD_FOLDER:-$root/build}
case $builds in
/*) ;;
*) builds=$root/$builds ;;
esac
if [ "$target" = native ]; then
    build_folder=$builds/release$routines_label
    configure_options="--preset release -DCMAKE_BUILD_TYPE=RelWithDebInfo"
else
    build_folder=$builds/$target_build-run$routines_label
    configure_options="$target_configure -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
    # shellcheck disable=SC2086 # one word a package
    scripts/setup.sh target "$target" $target_packages
fi
if $uses_nasm; then
    scripts/setup.sh run nasm
else
    scripts/setup.sh run
fi

# A program built for the target, by its whole path, so that a command it prints can be run
# again from anywhere.
built_program() { # folder below the build, program's name
    program=$build_folder/$1/$2
    [ -f "$program.exe" ] && program=$program.exe
    echo "$program"
}

# Runs a command with the build folder's lock held shared, so that no other run rebuilds the
# program while it runs; the command itself does not hold the lock, nor what it leaves running.
with_build_lock() { # command...
    if command -v flock >/dev/null; then
        flock -s -o "$lock" "$@"
    else
        "$@"
    fi
}

# Runs it there: under wine, qemu-user or as it is.
run_built() { # folder below the build, program's name
    # shellcheck disable=SC2046 # the runner is words, or nothing
    exec_with_build_lock $(target_runner) "$(built_program "$1" "$2")"
}
exec_with_build_lock() { # command...
    if command -v flock >/dev/null; then
        exec flock -s -o "$lock" "$@"
    fi
    exec "$@"
}

# A file of the user's that another target's assembler takes.
other_processor() { # file, the targets that take it
    echo "$command_name: $1 is not assembly for $target but for $2: try --target ${2%%,*}" >&2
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
# the user named the files (cd "$root" left that folder in OLDPWD). Another run building in
# the same folder is waited for: the build holds the folder's lock, and run_built holds it
# shared while the program runs, so that no build replaces a program that runs.
build_quietly() {
    log=$build_folder/$(basename -- "$0" .sh)-build.log
    lock=$build_folder.lock
    mkdir -p "$build_folder" 2>/dev/null && [ -w "$build_folder" ] ||
        cannot_build "cannot write the build folder $build_folder (is the project's folder read-only?)"
    if command -v flock >/dev/null; then
        exec 9>"$lock" || cannot_build "cannot write $lock"
        flock -n 9 || {
            echo "$command_name: waiting for another run on the same files to end" >&2
            flock 9
        }
    fi
    : >"$log" 2>/dev/null || cannot_build "cannot write $log"
    # shellcheck disable=SC2086 # the preset and its options, one word each
    if { cmake $configure_options -B "$build_folder" -DROUTINES="$routines" \
        -DROUTINES_NAMED_FROM="${OLDPWD:-$root}" &&
        cmake --build "$build_folder" --target "$@"; } >"$log" 2>&1; then
        show_from_log warnings <"$log" >&2
        # Closed before the run takes the lock shared: nothing the program starts may hold it.
        exec 9>&-
        return
    fi
    size_limit=$(ulimit -f)
    [ "$size_limit" = unlimited ] ||
        cannot_build "the build failed under a file size limit (ulimit -f is $size_limit); the rest of its output is in $log"
    # What the caller reads of the user's files first, where that says more than the build.
    ${on_build_failure:-}
    # Before the tools' own errors, the word for a file of another assembler's syntax or of
    # another processor's code, where one is recognised.
    hinted=""
    if [ "$routines" != cpp ] && [ "$routines" != asm ] && command -v python3 >/dev/null; then
        old_ifs=$IFS
        IFS=';'
        # shellcheck disable=SC2086 # the files, parted at semicolons
        hinted=$(python3 "$root/grade/source_hints.py" "$target" $routines 2>/dev/null) || hinted=""
        IFS=$old_ifs
        [ -z "$hinted" ] || printf '%s\n' "$hinted" | sed "s/^/$command_name: /" >&2
    fi
    show_from_log failure <"$log" >&2
    # A file written for another processor: say which, where the assembler of one takes it.
    [ "$routines" = cpp ] || [ "$routines" = asm ] || {
        old_ifs=$IFS
        IFS=';'
        for file in $routines; do
            IFS=$old_ifs
            grep -F -- "$file:" "$log" | grep -q ': Error' || continue
            case $hinted in *"$file: this is"*) continue ;; esac
            takers=$(targets_that_assemble "$file")
            [ -n "$takers" ] && other_processor "$file" "$takers"
        done
        IFS=$old_ifs
    }
    echo "$command_name: the build failed; the rest of its output is in $log" >&2
    exit "${build_failure_status:-1}"
}
