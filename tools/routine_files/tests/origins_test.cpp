#include "origins.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace routine_files;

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
    EXPECT_EQ(origin_from_map("routines/libroutines_cpp.a(copy_into.cpp.o)", objects, "/b"),
              project_version);
}

TEST(OriginFromSymbols, TheObjectThatDefinesItAsAGlobalSymbol) {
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
    EXPECT_THROW(origins_source("@ORIGIN_COUNTS@", {}), std::runtime_error);
}

TEST(OriginsText, ALineForEachKnownOrigin) {
    EXPECT_EQ(origins_text({{"count_length", "count.asm"},
                            {"copy_into", std::string(project_version)},
                            {"upper_in_place", ""}}),
              "count_length: count.asm\n"
              "copy_into: the project's C++ version (your files do not define it)\n");
}

} // namespace
