/*
 * Checks the tools for guessing which routine a misnamed symbol was meant to be: an edit distance,
 * a likeness test between a name and a routine, and the extraction of plain names from a C++
 * symbol. The likeness test disregards case and underscores, accepts a shortened name or one with
 * additions around it, and tolerates a small number of edits.
 */
#include "near_names.h"

#include <gtest/gtest.h>

namespace {

using routine_files::edit_distance;
using routine_files::looks_like;
using routine_files::mangled_names;

TEST(EditDistance, CountsInsertionsDeletionsAndReplacements) {
    EXPECT_EQ(edit_distance("", ""), 0U);
    EXPECT_EQ(edit_distance("", "abc"), 3U);
    EXPECT_EQ(edit_distance("abc", ""), 3U);
    EXPECT_EQ(edit_distance("countlength", "countlength"), 0U);
    // Two swapped neighbours cost two edits, as a swap is not a step of its own.
    EXPECT_EQ(edit_distance("countlenght", "countlength"), 2U);
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3U);
    EXPECT_EQ(edit_distance("copyinto", "copyonto"), 1U);
    EXPECT_EQ(edit_distance("upperinplace", "upperplace"), 2U);
}

struct Lookalike {
    const char* name;
    const char* routine;
    bool looks;
};

TEST(LooksLike, NearNamesAndOthers) {
    // Several rows sit on a limit for `count_length`. Its first five letters, `count`, are enough,
    // but the four of `coun` are not. Two edits pass, as in `cuntlngth`, which lacks `o` and `e`;
    // `cuntlgth` lacks an `n` too and fails. `length` fails because a shortened name has to be the
    // beginning. `upper` is like two routines at once, so likeness alone does not settle which was
    // meant.
    const Lookalike cases[] = {
        {"count_length", "count_length", true},
        {"countLength", "count_length", true},
        {"Count_Length", "count_length", true},
        {"COUNTLENGTH", "count_length", true},
        {"my_count_length_v2", "count_length", true},
        {"count_len", "count_length", true},
        {"count", "count_length", true},
        {"coun", "count_length", false},
        {"countlenght", "count_length", true},
        {"cuntlngth", "count_length", true},
        {"cuntlgth", "count_length", false},
        {"xount_lengtx", "count_length", true},
        {"xxxnt_length", "count_length", false},
        {"copy_onto", "copy_into", true},
        {"upper_in_place", "upper_to_scratch", false},
        {"upper", "upper_to_scratch", true},
        {"upper", "upper_in_place", true},
        {"my_strlen", "count_length", false},
        {"main", "count_length", false},
        {"length", "count_length", false},
    };
    for (const auto& [name, routine, looks] : cases) {
        EXPECT_EQ(looks_like(name, routine), looks) << name << " beside " << routine;
    }
}

TEST(MangledNames, TheNamesEncodedInASymbol) {
    using names = std::vector<std::string>;
    EXPECT_EQ(mangled_names("_Z12count_lengthPKc"), names{"count_length"});
    // The `L` of internal linkage, and the `N` and `E` around a nested name, are not part of the
    // names.
    EXPECT_EQ(mangled_names("_ZL12count_lengthPKc"), names{"count_length"});
    EXPECT_EQ(mangled_names("_ZN4mine12count_lengthEPKc"), (names{"mine", "count_length"}));
    // Each name follows its length: 3 takes `abc`, then 2 takes `de`. In the next symbol the
    // second length asks for three characters where two are left, so reading ends with `abc`
    // alone.
    EXPECT_EQ(mangled_names("_Z3abc2de"), (names{"abc", "de"}));
    EXPECT_EQ(mangled_names("_Z3abc3de"), names{"abc"});
    EXPECT_EQ(mangled_names("count_length"), names{});
    EXPECT_EQ(mangled_names("_Z"), names{});
    EXPECT_EQ(mangled_names("_Z99abc"), names{});
    // This length does not fit in 64 bits; it must yield no name instead of wrapping round to a
    // small, usable number.
    EXPECT_EQ(mangled_names("_Z99999999999999999999999999abc"), names{});
}

} // namespace
