// The screen the terminal tests compare under wine, whose console draws with cursor moves: what
// it shows must be what a terminal shows, or a fault could hide in the drawing.
#include "screen.h"

#include <gtest/gtest.h>

namespace terminal_testing {
namespace {

using lines = std::vector<std::string>;

TEST(Screen, LinesAreTheTextWithoutTrailingBlanksOrEmptyRowsBelow) {
    EXPECT_EQ(screen_lines("one  \r\n\r\nthree\r\n\r\n"), (lines{"one", "", "three"}));
    EXPECT_EQ(screen_lines(""), lines{});
}

// An accented letter is two bytes and one column: a line of them wraps at the width, not before.
TEST(Screen, AccentedLettersTakeOneColumnEach) {
    std::string accented;
    for (int column = 0; column < terminal_columns; ++column) {
        accented += "\u00E8";
    }
    EXPECT_EQ(screen_lines(accented + "\u00E0"), (lines{accented, "\u00E0"}));
}

TEST(Screen, CursorMovesPlaceTheText) {
    EXPECT_EQ(screen_lines("ab\x1B[3Cc"), lines{"ab   c"});
    EXPECT_EQ(screen_lines("abc\bX"), lines{"abX"});
    EXPECT_EQ(screen_lines("abc\rX"), lines{"Xbc"});
    EXPECT_EQ(screen_lines("\x1B[3;4Hx\x1B[1;1Hy"), (lines{"y", "", "   x"}));
    EXPECT_EQ(screen_lines("first\r\nsecond\x1B[A\rFIRST"), (lines{"FIRST", "second"}));
}

TEST(Screen, EraseToTheEndOfTheLineRemovesTheRest) {
    EXPECT_EQ(screen_lines("abcdef\r\x1B[3C\x1B[K"), lines{"abc"});
    EXPECT_EQ(screen_lines("abcdef\r\nxyz\x1B[A\r\x1B[K"), (lines{"", "xyz"}));
}

// Both sides of a comparison are rendered: content missing from one must still show.
TEST(Screen, ALineLeftOutIsADifference) {
    EXPECT_NE(screen_lines("one\r\ntwo\r\nthree"), screen_lines("one\r\nthree"));
    EXPECT_NE(screen_lines("one\r\ntwo"), screen_lines("one\r\ntw"));
}

// A long output scrolls; the lines that leave the top are still part of what was shown.
TEST(Screen, LinesScrolledOffTheTopAreKept) {
    std::string bytes;
    lines expected;
    for (int line = 0; line < 3 * terminal_rows; ++line) {
        expected.push_back("line " + std::to_string(line));
        bytes += (line > 0 ? "\r\n" : "") + expected.back();
    }
    EXPECT_EQ(screen_lines(bytes), expected);
    EXPECT_EQ(screen_text("a\r\n\r\nb"), "a\n\nb");
}

} // namespace
} // namespace terminal_testing
