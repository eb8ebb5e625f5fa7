#!/bin/sh
# Times your routines beside the project's C++ versions, on this machine, in some seconds:
# `./bench.sh mine.S other.c` (`./bench.sh asm` the project's assembly; no file, the C++ routines
# against themselves, which shows how far two runs of the same code differ). Each figure is the
# median of five runs, interleaved in random order, with the runs' spread beside it.
usage="usage: ./bench.sh [asm | cpp | FILE...]
Times your routines (.c, .cpp, .S, .s, .asm) beside the project's C++ versions and the C
library's, on this machine, in some seconds; asm times the project's assembly.
  --              the names after it are files, even when they start with a dash
  -h, --help      this text
Only this machine's own routines can be timed: an emulator's timings say nothing.
Example: ./bench.sh mine.S"
set -eu
. "$(dirname -- "$0")/scripts/build-on-routines.sh"
if [ "$target" != native ]; then
    echo "bench.sh: times routines on this machine only; an emulator's timings say nothing" >&2
    exit 2
fi
# A file for another processor cannot be timed here at all, whichever target is named.
other_processor() { # file, the targets that take it
    echo "bench.sh: $1 is assembly for $2, not for this machine, and bench.sh times routines on this machine only; ./check.sh --target ${2%%,*} checks it there" >&2
}
scripts/setup.sh bench
build_folder=$builds/bench$routines_label
configure_options="--preset bench"
build_quietly routines_bench
# The routines in the order of their list: the first field of each of its rows.
listed=$(sed -n 's/^ROUTINE(\([a-z_0-9]*\),.*/\1/p' "$root/routines/routine_list.def" | tr '\n' ' ')

"$build_folder/bench/routines_bench" --benchmark_min_time=0.02 --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | awk -F, -v listed="$listed" '
    # "R_bench<cpp_R>/31_median" -> routine R, version cpp, length 31;
    # the C library doing the same job is named "<library_...>", the chosen routine "<...>".
    NR > 1 {
        name = $1
        gsub(/"/, "", name)
        split(name, parts, "/")
        split(parts[2], tail, "_")
        length_ = tail[1]
        statistic = tail[2]
        if (statistic != "median" && statistic != "cv") next
        if (!match(parts[1], /<.*>/)) next
        routine = substr(parts[1], RSTART + 1, RLENGTH - 2)
        version = "yours"
        if (routine ~ /^cpp_/) { version = "cpp"; routine = substr(routine, 5) }
        if (routine ~ /^again_/) { version = "again"; routine = substr(routine, 7) }
        if (routine ~ /^library_/) { version = "library"; routine = substr(routine, 9) }
        if (statistic == "median") time[routine, length_, version] = $4
        # A coefficient of variation comes in the time column, scaled as a time in ns.
        else spread[routine, length_, version] = $3 / 1e9 * 100
        lengths[length_] = 1
    }
    BEGIN {
        printf "%-17s %5s %16s %16s %10s %10s %16s\n", "routine", "bytes", "yours", "C++ version",
               "yours/C++", "C++ again", "C library"
    }
    function shown(key) { return sprintf("%7.2f ns %3.0f%%", time[key], spread[key]) }
    END {
        routine_count = split(listed, routines, " ")
        count = 0
        for (n in lengths) sorted[++count] = n + 0
        for (i = 1; i <= count; ++i)
            for (j = i + 1; j <= count; ++j)
                if (sorted[j] < sorted[i]) { t = sorted[i]; sorted[i] = sorted[j]; sorted[j] = t }
        for (k = 1; k <= routine_count; ++k) for (i = 1; i <= count; ++i) {
            r = routines[k]; n = sorted[i]
            printf "%-17s %5s %16s %16s %9.2fx %9.2fx %16s\n", r, n,
                   shown(r SUBSEP n SUBSEP "yours"), shown(r SUBSEP n SUBSEP "cpp"),
                   time[r, n, "yours"] / time[r, n, "cpp"], time[r, n, "again"] / time[r, n, "cpp"],
                   shown(r SUBSEP n SUBSEP "library")
        }
        print "Beside each time, the spread of its five runs (their standard deviation, in per cent)."
        print "C++ again: the C++ version once more, the same code at another address, against the"
        print "first: how far the placement of the code alone moves a figure on this machine. A"
        print "yours/C++ within that distance of 1 says nothing about your code."
    }'
