/*
 * Checks how a source is matched to the object built from it by comparing the ends of their paths,
 * how a path is shortened for display, and whether a path from a linker map names a given object.
 * Slashes and backslashes count as the same separator throughout. The object found is returned in
 * a normalised form, with `/` between its parts and `.` and `..` resolved.
 */
#include "object_files.h"

#include <gtest/gtest.h>

namespace {

using routine_files::names_object;
using routine_files::object_of_source;
using routine_files::shown_name;

// Objects as CMake names them: after the source's path, from the project's folder or, for a
// source outside it, from the root.
const std::vector<std::string> objects{
    "/b/routines/CMakeFiles/mine.dir/__/tests/user_files/copy.S.o",
    "/b/routines/CMakeFiles/mine.dir/home/me/copy.S.o",
    "/b/routines/CMakeFiles/mine.dir/home/me/count.c.o",
    "/b/routines/CMakeFiles/mine.dir/home/me/./more/../two_words.c.o",
    "/b/routines/CMakeFiles/mine.dir/home/me/two_words.S.o",
};

TEST(ObjectOfSource, TheObjectEndingInMostOfTheSourcesPath) {
    // Two objects end in `copy.S.o`, so the file name alone cannot decide. This source shares
    // `tests/user_files/copy.S` with the first object but only `copy.S` with the second, and the
    // longer match wins.
    EXPECT_EQ(object_of_source("/p/tests/user_files/copy.S", objects), objects[0]);
    EXPECT_EQ(object_of_source("/home/me/copy.S", objects), objects[1]);
    EXPECT_EQ(object_of_source("/home/me/count.c", objects), objects[2]);
    // CMake spells a space in an object's name as `_`.
    EXPECT_EQ(object_of_source("/home/me/two words.c", objects),
              "/b/routines/CMakeFiles/mine.dir/home/me/two_words.c.o");
    // The source's own suffix takes part in the match, which keeps this one apart from
    // `two_words.c.o`.
    EXPECT_EQ(object_of_source("/home/me/two words.S", objects), objects[4]);
    // The beginnings may differ: `me/count.c` is all that is shared here, and no other object
    // matches as well.
    EXPECT_EQ(object_of_source("C:\\Users\\me\\count.c", objects), objects[2]);
}

TEST(ObjectOfSource, WindowsObjectsAndNone) {
    const std::vector<std::string> windows{"C:/b/CMakeFiles/mine.dir/C_/Users/me/count.c.obj",
                                           "C:\\b\\CMakeFiles\\mine.dir\\Users\\me\\copy.S.obj"};
    EXPECT_EQ(object_of_source("C:/Users/me/count.c", windows), windows[0]);
    // With another drive letter, `Users/me/count.c` still matches, and that is enough.
    EXPECT_EQ(object_of_source("D:/Users/me/count.c", windows), windows[0]);
    EXPECT_EQ(object_of_source("C:/Users/me/copy.S", windows),
              "C:/b/CMakeFiles/mine.dir/Users/me/copy.S.obj");
    EXPECT_EQ(object_of_source("/home/me/other.c", objects), "");
    // A name that an object's only ends in is not its file name.
    EXPECT_EQ(object_of_source("/home/me/py.S", objects), "");
}

TEST(ShownName, FromTheFolderNamedElseItsNameAlone) {
    EXPECT_EQ(shown_name("/home/me/copy.S", "/home/me"), "copy.S");
    EXPECT_EQ(shown_name("/home/me/copy.S", "/home/me/"), "copy.S");
    EXPECT_EQ(shown_name("/home/me/asm/copy.S", "/home/me"), "asm/copy.S");
    // The folder is resolved before the comparison: `/home/me/./asm/..` is `/home/me`.
    EXPECT_EQ(shown_name("/home/me/asm/copy.S", "/home/me/./asm/.."), "asm/copy.S");
    EXPECT_EQ(shown_name("/home/other/copy.S", "/home/me"), "copy.S");
    // Folders are compared by whole parts, so `/home/me` does not contain `/home/meme`, although
    // the text begins the same way. A file outside the folder is shown by its name alone.
    EXPECT_EQ(shown_name("/home/meme/copy.S", "/home/me"), "copy.S");
    EXPECT_EQ(shown_name("/home/me/copy.S", ""), "copy.S");
}

TEST(NamesObject, TheWholePathOrTheOneFromTheBuild) {
    const std::string object = "/b/routines/CMakeFiles/mine.dir/home/me/copy.S.o";
    EXPECT_TRUE(names_object(object, object, "/b"));
    // A relative path is taken from the folder passed last, so `/b/` in front of it gives the
    // object.
    EXPECT_TRUE(names_object("routines/CMakeFiles/mine.dir/home/me/copy.S.o", object, "/b"));
    EXPECT_TRUE(names_object("routines\\CMakeFiles\\mine.dir\\home\\me\\copy.S.o", object, "/b"));
    EXPECT_FALSE(names_object("routines/libroutines_cpp.a(copy_into.cpp.o)", object, "/b"));
    EXPECT_FALSE(names_object("routines/CMakeFiles/mine.dir/home/me/count.c.o", object, "/b"));
}

} // namespace
