#include "words.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

struct input_case {
    std::string text;
    const char* shown;
};

// A text shows as it reads wherever it can, its exact bytes beside it: the bytes that cannot be
// printed, and the quote and backslash that would make the quoted text ambiguous, escaped.
TEST(InputWords, ShowTheTextAndItsBytes) {
    const input_case cases[] = {
        {"", R"(input "" (0 bytes))"},
        {"a", R"(input "a" (61, 1 byte))"},
        {"ciao%s", R"(input "ciao%s" (63 69 61 6f 25 73, 6 bytes))"},
        {"a\"b\\", R"(input "a\"b\\" (61 22 62 5c, 4 bytes))"},
        {"\x01\x1f \x7e\x7f\x80\xff"s,
         R"(input "\x01\x1f ~\x7f\x80\xff" (01 1f 20 7e 7f 80 ff, 7 bytes))"},
    };
    for (const input_case& c : cases) {
        EXPECT_EQ(input_words(c.text), c.shown);
    }
}

TEST(InputWords, TextWordsShowTheSame) {
    EXPECT_EQ(text_words("perch\xE8"), R"(text "perch\xe8" (70 65 72 63 68 e8, 6 bytes))");
    EXPECT_EQ(text_words(""), R"(text "" (0 bytes))");
}

} // namespace
