/*
 * Starts real programs to check that arguments arrive unchanged and that both output streams and
 * the exit status come back.
 */
#include "run_program.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using routine_files::run_program;

TEST(RunProgram, ArgumentsReachItAsTheyAre) {
    // The `sh` after the script becomes `$0`, so `"$@"` starts at `a b`. The brackets make the
    // empty last argument visible.
    const auto output = run_program(
        {"sh", "-c", "printf '[%s]\\n' \"$@\"", "sh", "a b", "$HOME", "\"q'", "-x", "a|b;c", ""});
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out, "[a b]\n[$HOME]\n[\"q']\n[-x]\n[a|b;c]\n[]\n");
    EXPECT_EQ(output.err, "");
}

TEST(RunProgram, BothOutputsInFullAndTheStatus) {
    // More than a pipe holds on each, so that reading one alone would never end.
    const auto output =
        run_program({"sh", "-c",
                     "i=0; while [ $i -lt 20000 ]; do echo out-line; echo err-line >&2; "
                     "i=$((i+1)); done; exit 3"});
    EXPECT_EQ(output.status, 3);
    // Each line is 8 characters and a newline, so 20000 rounds leave 180000 bytes on each stream.
    EXPECT_EQ(output.out.size(), 20000U * 9);
    EXPECT_EQ(output.err.size(), 20000U * 9);
}

TEST(RunProgram, AProgramThatIsNotThere) {
    // Failing to start is an exception, whereas the nonzero exit above is an ordinary result.
    EXPECT_THROW(run_program({"/nonexistent/routine_files_nm"}), std::runtime_error);
}

} // namespace
