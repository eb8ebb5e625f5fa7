/*
 * Checks the verdict on a user's files: which error and warning lines come out, in what order, and
 * whether they stop the run. Each row of the table gives files as path, text and symbols, and
 * `check_files` judges all the files of a row together, since a routine may be defined by any one
 * of them. The texts put a name on a known line, so that the line number in a message can be
 * checked. The later tests cover the lookup of symbol types for ARM and the search for the line of
 * a name.
 */
#include "../../../tests/named_cases.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;
using routine_files::check_files;
using routine_files::line_of_name;
using routine_files::UserFile;

// The message for a file that defines no routine lists these names in this order, so `none_of`
// below has to change along with them.
const std::vector<std::string> routines{"count_length", "copy_into", "upper_to_scratch",
                                        "upper_in_place"};

// Sources as the user writes them, each routine's definition on a line of its own.
const std::string c_count = "/* count_length */\n#include <stdint.h>\n\nint32_t NAME(const char* "
                            "text) {\n    return 0;\n}\n";
const std::string gnu_count = "// count_length\n    .text\nNAME:\n    ret\n";

// Replaces only the first `NAME`, and the text must contain it: otherwise `find` gives `npos` and
// `replace` throws `std::out_of_range`. The text is taken by value, so the shared templates stay
// as they are.
std::string with_name(std::string text, const std::string& name) {
    text.replace(text.find("NAME"), 4, name);
    return text;
}

struct Files {
    const char* name;
    std::vector<UserFile> files;
    std::vector<std::string> lines;
    // True in the rows where a line says `error`. A warning alone, or no line at all, leaves it
    // false.
    bool stops;
};

// The wording follows the verdict: an error stops the run, so the C++ version `would be used`,
// while a warning lets it go on, so that version `is used`.
const std::string would = "would be used in its place";
const std::string is_used = "is used in its place";
// With `none_fix`, the two ends of one message. Between them goes what the file does define: its
// global symbols joined by commas, as in `it defines my_strlen, table`, with the local `helper`
// left out, or `it defines no global symbol`.
const std::string none_of =
    ": error: defines none of count_length, copy_into, upper_to_scratch, upper_in_place as a "
    "global C symbol (";
const std::string none_fix =
    "), and the checks would run on the project's C++ versions: give each routine it holds one "
    "of those names and make it global (`.globl` in GNU assembly, `global` in NASM, "
    "`extern \"C\"` in C++)";

class CheckFiles : public testing::TestWithParam<Files> {};

// Whole vectors are compared, so an extra line or a different order fails as well as a wrong text.
TEST_P(CheckFiles, SaysWhatIsWrongAndWhetherToStop) {
    const auto verdict = check_files(GetParam().files, routines);
    EXPECT_EQ(verdict.lines, GetParam().lines);
    EXPECT_EQ(verdict.stops, GetParam().stops);
}

// The advice depends on the symbol and the file's suffix. A local `t` symbol gets `.globl` in
// `.S`, `global` in `.asm`, and `define it without static` in `.c`. A C++ symbol is decoded first,
// so `_Z11countLengthPKc` is reported as `countLength` and needs both a new name and `extern "C"`.
// When the text does not hold the name, the message has no line number. A near name is only a
// warning if its file also defines a routine, and is passed over if another file defines the
// routine it resembles.
INSTANTIATE_TEST_SUITE_P(
    Lookalikes, CheckFiles,
    testing::Values(
        Files{"local_label",
              {{"/u/no_globl.S", with_name(gnu_count, "count_length"), {{"count_length", 't'}}}},
              {"/u/no_globl.S:3: error: count_length is local to this file, so the project's C++ "
               "count_length " +
               would + ": make it global with `.globl count_length`"},
              true},
        Files{"local_in_nasm_and_c",
              {{"/u/a.asm", "count_length:\n", {{"count_length", 't'}}},
               {"/u/b.c", with_name(c_count, "copy_into"), {{"copy_into", 't'}}}},
              {"/u/a.asm:1: error: count_length is local to this file, so the project's C++ "
               "count_length " +
                   would + ": make it global with `global count_length`",
               "/u/b.c:4: error: copy_into is local to this file, so the project's C++ "
               "copy_into " +
                   would + ": define it without `static`"},
              true},
        Files{"cpp_linkage",
              {{"/u/no_extern_c.cpp",
                with_name(c_count, "count_length"),
                {{"_Z12count_lengthPKc", 'T'}}}},
              {"/u/no_extern_c.cpp:4: error: count_length has C++ linkage here "
               "(_Z12count_lengthPKc), so the project's C++ count_length " +
               would + ": declare it `extern \"C\"`"},
              true},
        Files{"misspelt",
              {{"/u/misspelt.c", with_name(c_count, "countLength"), {{"countLength", 'T'}}}},
              {"/u/misspelt.c:4: error: countLength is not the name of a routine, so the "
               "project's C++ count_length " +
               would + ": name it count_length"},
              true},
        Files{"misspelt_with_cpp_linkage",
              {{"/u/m.cpp", with_name(c_count, "countLength"), {{"_Z11countLengthPKc", 'T'}}}},
              {"/u/m.cpp:4: error: countLength is not the name of a routine, so the project's "
               "C++ count_length " +
               would +
               ": name it count_length and declare it `extern "
               "\"C\"`"},
              true},
        Files{"name_not_in_the_text",
              {{"/u/made.S", "// written by a macro\n", {{"countLength", 'T'}}}},
              {"/u/made.S: error: countLength is not the name of a routine, so the project's "
               "C++ count_length " +
               would + ": name it count_length"},
              true},
        Files{"defines_none",
              {{"/u/strlen_only.c",
                with_name(c_count, "my_strlen"),
                {{"my_strlen", 'T'}, {"helper", 't'}, {"table", 'D'}}}},
              {"/u/strlen_only.c" + none_of + "it defines my_strlen, table" + none_fix},
              true},
        Files{"defines_no_global",
              {{"/u/empty.c", "", {{"helper", 't'}}}},
              {"/u/empty.c" + none_of + "it defines no global symbol" + none_fix},
              true},
        Files{"some_defined_warns_of_the_others",
              {{"/u/count_len.c",
                "int32_t count_len(const char* text) {\n}\n\nvoid "
                "upper_in_place(char* text) {\n}\n",
                {{"count_len", 'T'}, {"upper_in_place", 'T'}}}},
              {"/u/count_len.c:1: warning: count_len is not the name of a routine, so the "
               "project's C++ count_length " +
               is_used + ": name it count_length"},
              false},
        Files{"a_helper_beside_a_routine_another_file_defines",
              {{"/u/a.c", "", {{"count_length", 'T'}}},
               {"/u/b.c", "", {{"upper_in_place", 'T'}, {"count_len", 'T'}, {"copy", 't'}}}},
              {},
              false},
        Files{"defined_twice",
              {{"/u/count_length.asm", "count_length:\n", {{"count_length", 'T'}}},
               {"/u/count_length_too.c",
                with_name(c_count, "count_length"),
                {{"count_length", 'T'}}}},
              {"/u/count_length_too.c:4: error: count_length is defined here and in "
               "/u/count_length.asm: keep one of them"},
              true},
        // The lines of each file in the order of the files, after those on routines defined
        // twice.
        Files{"several_files",
              {{"/u/misspelt.c", with_name(c_count, "countLength"), {{"countLength", 'T'}}},
               {"/u/strlen_only.c", "", {{"my_strlen", 'T'}}},
               {"/u/no_globl.S", with_name(gnu_count, "count_length"), {{"count_length", 't'}}},
               {"/u/a.S", "copy_into:\n", {{"copy_into", 'T'}}},
               {"/u/b.S", "\ncopy_into:\n", {{"copy_into", 'T'}}}},
              {"/u/b.S:2: error: copy_into is defined here and in /u/a.S: keep one of them",
               "/u/misspelt.c:4: error: countLength is not the name of a routine, so the "
               "project's C++ count_length " +
                   would + ": name it count_length",
               "/u/strlen_only.c" + none_of + "it defines my_strlen" + none_fix,
               "/u/no_globl.S:3: error: count_length is local to this file, so the project's C++ "
               "count_length " +
                   would + ": make it global with `.globl count_length`"},
              true}),
    named_cases::case_name);

// Both routines are global `T` symbols, so their names and linkage give no reason to complain. The
// type column of the table is what tells them apart: NOTYPE for `count_length`, which brings an
// error, and FUNC for `copy_into`, which brings none.
TEST(CheckFiles, OnArmARoutineNotTypedAsAFunctionStops) {
    std::string arm_table = "   Num:    Value  Size Type    Bind   Vis      Ndx Name\n"
                            "     7: 00000000     0 NOTYPE  GLOBAL DEFAULT    1 count_length\n"
                            "     8: 00000020    24 FUNC    GLOBAL DEFAULT    1 copy_into\n";
    const std::vector<UserFile> files{{"/u/arm.S",
                                       "    .globl count_length\n\ncount_length:\ncopy_into:\n",
                                       {{"count_length", 'T'}, {"copy_into", 'T'}}},
                                      {"/u/none.c", "", {{"my_strlen", 'T'}}}};
    std::vector<std::size_t> asked;
    // The optional third argument takes a file's index in `files` and returns the text of its
    // symbol table. Recording each index shows afterwards which files were looked up. The rows
    // above pass no such function, and there a `T` symbol is accepted without regard to its type.
    const auto verdict = check_files(files, routines, [&](std::size_t index) {
        asked.push_back(index);
        return arm_table;
    });
    EXPECT_EQ(verdict.lines,
              (std::vector<std::string>{
                  "/u/arm.S:3: error: count_length is not typed as a function (NOTYPE), so a "
                  "call from Thumb code enters it in the wrong instruction set and it crashes: "
                  "add `.type count_length, %function`",
                  "/u/none.c" + none_of + "it defines my_strlen" + none_fix}));
    EXPECT_TRUE(verdict.stops);
    // Only a file that defines routines has their types looked up.
    EXPECT_EQ(asked, std::vector<std::size_t>{0});
}

struct Place {
    const char* name;
    std::string text;
    // Counted from 1, and empty when the name does not occur as a whole word.
    std::optional<std::size_t> line;
};

class LineOfName : public testing::TestWithParam<Place> {};

TEST_P(LineOfName, ItsLabelElseItsFunctionElseTheWord) {
    EXPECT_EQ(line_of_name(GetParam().text, "count_length"), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineOfName,
    testing::Values(Place{"label", "count_length:\n", 1},
                    Place{"label_after_its_globl", "    .globl count_length\ncount_length :\n", 2},
                    Place{"label_with_tabs", "\n\ncount_length\t :\n", 3},
                    Place{"function_after_its_comment",
                          "// count_length, the C way\nint32_t count_length (const char*);\n", 2},
                    Place{"word", "// count_length\n    .globl count_length\n", 1},
                    Place{"word_at_the_end", "\n    .globl count_length", 2},
                    Place{"only_in_other_words",
                          "my_count_length:\ncount_length_x:\n.count_length:\n$count_length:\n"
                          "count_length2(\n",
                          std::nullopt},
                    Place{"absent", "", std::nullopt}),
    named_cases::case_name);

} // namespace
