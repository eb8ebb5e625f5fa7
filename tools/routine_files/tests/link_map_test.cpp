/*
 * Feeds two literal linker maps to the code that cuts out the cross-reference table and then finds
 * the file defining a symbol. The lookup works on the text that the first step returns, so the
 * lookups here start from `cross_reference_table`. The maps differ in path separators and line
 * ends, and the paths found keep the separators the linker wrote.
 */
#include "link_map.h"

#include <gtest/gtest.h>

namespace {

using routine_files::cross_reference_table;
using routine_files::definer_of;

// The end of GNU ld's map with `--cref`: each symbol, the file defining it, and under it the
// files that refer to it.
constexpr const char* gnu_map =
    "Linker script and memory map\n"
    "count_length in the memory map is not the table\n"
    "\n"
    "Cross Reference Table\n"
    "\n"
    "Symbol                                            File\n"
    "copy_into                                         "
    "routines/CMakeFiles/mine.dir/__/tests/user_files/copy.S.o\n"
    "                                                  "
    "routines/CMakeFiles/routine_origins_probe.dir/__/checker/routine_origins_probe.cpp.o\n"
    "count_length_helper                               routines/CMakeFiles/mine.dir/h.c.o\n"
    "count_length                                      "
    "routines/CMakeFiles/mine.dir/home/me/my files/count.c.o   \n"
    "upper_in_place                                    "
    "routines/libroutines_cpp.a(upper_in_place.cpp.o)\n";

// mingw-w64's ld names the files with backslashes, the lines ended by CR LF on Windows.
constexpr const char* mingw_map = "Cross Reference Table\r\n"
                                  "\r\n"
                                  "Symbol                                            File\r\n"
                                  "count_length                                      "
                                  "routines\\CMakeFiles\\mine.dir\\Users\\me\\count.c.obj\r\n";

TEST(CrossReferenceTable, FromItsHeading) {
    const auto table = cross_reference_table(gnu_map);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->starts_with("Cross Reference Table\n"));
    // A line shaped like a row of the table is not enough: without the heading the result is
    // empty.
    EXPECT_FALSE(cross_reference_table("Linker script and memory map\ncount_length  x.o\n"));
}

TEST(DefinerOf, TheFirstFileOnTheSymbolsLine) {
    const auto table = *cross_reference_table(gnu_map);
    // The indented line below this symbol names a file that refers to it and must not be taken for
    // the definer.
    EXPECT_EQ(definer_of(table, "copy_into"),
              "routines/CMakeFiles/mine.dir/__/tests/user_files/copy.S.o");
    // `count_length_helper` stands earlier in the table, so a match on the start of a line would
    // return `h.c.o`. The path also holds a space and is followed by three more, so it must
    // neither be cut at the first space nor keep the trailing ones.
    EXPECT_EQ(definer_of(table, "count_length"),
              "routines/CMakeFiles/mine.dir/home/me/my files/count.c.o");
    EXPECT_EQ(definer_of(table, "upper_in_place"),
              "routines/libroutines_cpp.a(upper_in_place.cpp.o)");
    EXPECT_EQ(definer_of(table, "upper_to_scratch"), std::nullopt);
    EXPECT_EQ(definer_of(table, "count"), std::nullopt);
    // The CR before each line feed must not end up in the path.
    EXPECT_EQ(definer_of(*cross_reference_table(mingw_map), "count_length"),
              "routines\\CMakeFiles\\mine.dir\\Users\\me\\count.c.obj");
}

} // namespace
