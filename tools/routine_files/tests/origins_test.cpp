/*
 * Checks how the origin of a routine is found, either from the file that a linker map names or
 * from the symbols of the user's objects, and how the origins are written out as C++ source and as
 * plain text. The list of symbols runs parallel to `objects`: the entry at an index holds the
 * symbols of the object at that index. A routine that no user object defines is put down to
 * `project_version`, while an empty origin stands for one that is not known.
 */
#include "origins.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace routine_files;

// Each entry pairs an object's path, which is used for matching, with the name shown for its
// source, which is what the lookups return.
const std::vector<UserObject> objects{
    {"/b/routines/CMakeFiles/mine.dir/home/me/copy.S.o", "copy.S"},
    {"/b/routines/CMakeFiles/mine.dir/home/me/count.asm.o", "asm/count.asm"},
};

TEST(OriginFromMap, TheUsersFileThatTheMapNames) {
    EXPECT_EQ(origin_from_map("routines/CMakeFiles/mine.dir/home/me/copy.S.o", objects, "/b"),
              "copy.S");
    EXPECT_EQ(
        origin_from_map("routines\\CMakeFiles\\mine.dir\\home\\me\\count.asm.o", objects, "/b"),
        "asm/count.asm");
    // A member of the project's own library matches none of the user's objects, which leads to the
    // fallback.
    EXPECT_EQ(origin_from_map("routines/libroutines_cpp.a(copy_into.cpp.o)", objects, "/b"),
              project_version);
}

struct near_name_case {
    const char* name;
    std::vector<Symbol> symbols; // of count.asm's object
    // Empty when no symbol is a likely attempt at the routine.
    const char* note;            // on count_length, which no file defines
};

// The near name a routine left out was meant by, from the symbols of the user's objects: found
// whichever object holds it, with the fix for each way of missing the name; never another
// routine, nor a name unlike it.
TEST(NearNameNote, NamesTheSymbolMeantAndTheFix) {
    const std::vector<std::string> routines{"count_length", "copy_into", "upper_to_scratch",
                                            "upper_in_place"};
    // The advice on a local symbol follows the suffix of the shown name, so `asm/count.asm` gets
    // `global` and not `.globl`. `_Z9count_lenPKc` misses in two ways: it decodes to `count_len`,
    // which needs the right name, and it has C++ linkage, so both remedies are joined in one note.
    const near_name_case cases[] = {
        {"shortened",
         {{"count_len", 'T'}},
         "count_len in asm/count.asm is not its name: name it count_length"},
        {"misspelt",
         {{"cuont_length", 'T'}},
         "cuont_length in asm/count.asm is not its name: name it count_length"},
        {"local",
         {{"count_length", 't'}},
         "count_length in asm/count.asm is local to its file: make it global with "
         "`global count_length`"},
        {"cpp_linkage",
         {{"_Z12count_lengthPKc", 'T'}},
         "count_length in asm/count.asm has C++ linkage (_Z12count_lengthPKc): declare it "
         "`extern \"C\"`"},
        {"cpp_linkage_shortened",
         {{"_Z9count_lenPKc", 'T'}},
         "count_len in asm/count.asm is not its name: name it count_length and declare it "
         "`extern \"C\"`"},
        {"another_routine", {{"copy_into", 'T'}}, ""},
        {"unlike", {{"main", 'T'}, {"strlen_mine", 'T'}}, ""},
    };
    for (const near_name_case& c : cases) {
        // All rows run inside one test, so a failure has to say which row it belongs to.
        SCOPED_TRACE(c.name);
        // The first object holds only `copy_into`, a routine in its own right. The near name is in
        // the second, so the search has to go past the first and name `asm/count.asm`.
        const std::vector<std::vector<Symbol>> symbols{{{"copy_into", 'T'}}, c.symbols};
        EXPECT_EQ(near_name_note("count_length", routines, objects, symbols), c.note);
    }
    EXPECT_EQ(project_version_beside("count_len in c.c is not its name: name it count_length"),
              "the project's C++ version: your files do not define it; count_len in c.c is not "
              "its name: name it count_length");
}

TEST(OriginFromSymbols, TheObjectThatDefinesItAsAGlobalSymbol) {
    // `count_length` is in both objects, but the `t` in the first is local and cannot serve other
    // files. The search has to go on to the global `T` in the second.
    const std::vector<std::vector<Symbol>> symbols{{{"copy_into", 'T'}, {"count_length", 't'}},
                                                   {{"count_length", 'T'}}};
    EXPECT_EQ(origin_from_symbols("copy_into", objects, symbols), "copy.S");
    EXPECT_EQ(origin_from_symbols("count_length", objects, symbols), "asm/count.asm");
    EXPECT_EQ(origin_from_symbols("upper_in_place", objects, symbols), project_version);
}

const std::string source_template = "// written\n"
                                    "std::array<int, @ORIGIN_COUNT@> origins{{\n"
                                    "@ORIGIN_ROWS@\n"
                                    "}};\n";

TEST(OriginsSource, TheTemplateFilledInWithOneRowARoutine) {
    // Three routines make the count 3 and give three rows, so the array's size and contents agree;
    // that is why `upper_in_place` has a row even with an empty origin. Quotes and backslashes are
    // escaped to keep each origin a single string literal: `my "dir"\count.c` is written as `my
    // \"dir\"\\count.c`.
    EXPECT_EQ(origins_source(source_template, {{"count_length", "my \"dir\"\\count.c"},
                                               {"copy_into", std::string(project_version)},
                                               {"upper_in_place", ""}}),
              "// written\n"
              "std::array<int, 3> origins{{\n"
              "        {\"count_length\", \"my \\\"dir\\\"\\\\count.c\"},\n"
              "        {\"copy_into\", \"the project's C++ version (your files do not define "
              "it)\"},\n"
              "        {\"upper_in_place\", \"\"},\n"
              "}};\n");
    // The extra `S` makes this a different word from `@ORIGIN_COUNT@`, and a template without the
    // expected placeholders is refused instead of being copied out unfilled.
    EXPECT_THROW(origins_source("@ORIGIN_COUNTS@", {}), std::runtime_error);
}

TEST(OriginsText, ALineForEachKnownOrigin) {
    // Unlike the generated source, the text leaves out a routine whose origin is empty.
    EXPECT_EQ(origins_text({{"count_length", "count.asm"},
                            {"copy_into", std::string(project_version)},
                            {"upper_in_place", ""}}),
              "count_length: count.asm\n"
              "copy_into: the project's C++ version (your files do not define it)\n");
}

} // namespace
