/*
 * Checks how `--name=value` words become named values. The split falls at the first `=`, so
 * `--source=a=b;c.S` yields `a=b;c.S`, and a repeated option keeps its values in the order given.
 */
#include "arguments.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using routine_files::Arguments;

TEST(Arguments, EachValueWholeWhateverItHolds) {
    const Arguments arguments({"--source=-x.S", "--source=/a b/it's \"$HOME\".c",
                               "--map=", "--nm=/usr/bin/nm", "--source=a=b;c.S"},
                              {"source", "map", "nm", "stamp"});
    EXPECT_EQ(arguments.values("source"),
              (std::vector<std::string>{"-x.S", "/a b/it's \"$HOME\".c", "a=b;c.S"}));
    EXPECT_EQ(arguments.value("nm"), "/usr/bin/nm");
    // An option given empty and one not given both read as empty here; `required` turns that
    // emptiness into an exception.
    EXPECT_EQ(arguments.value("map"), "");
    EXPECT_EQ(arguments.value("stamp"), "");
    EXPECT_EQ(arguments.required("nm"), "/usr/bin/nm");
    EXPECT_THROW(arguments.required("map"), std::runtime_error);
}

TEST(Arguments, WordsThatAreNotOptionsOfTheCommand) {
    // Refused at construction: a name outside the accepted list, a bare word, and an accepted name
    // without `=`.
    EXPECT_THROW(Arguments({"--sorce=a.S"}, {"source"}), std::runtime_error);
    EXPECT_THROW(Arguments({"a.S"}, {"source"}), std::runtime_error);
    EXPECT_THROW(Arguments({"--source"}, {"source"}), std::runtime_error);
}

} // namespace
