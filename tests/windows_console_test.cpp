// The parts of the Windows console read that need Windows itself: its code pages. They run under
// wine here.
#ifdef _WIN32

#include "windows_keys.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct code_page_case {
    const char* name;
    unsigned code_page;
    char32_t character;
    int byte;
};

void PrintTo(const code_page_case& c, std::ostream* out) {
    *out << c.name;
}

const code_page_case code_page_cases[] = {
    {"letter_in_437", 437, U'a', 'a'},
    {"e_grave_in_437", 437, U'\u00E8', 0x8A},
    {"f_hook_in_437_not_its_1252_byte", 437, U'\u0192', 0x9F},
    {"box_drawing_in_437", 437, U'\u2591', 0xB0},
    {"euro_sign_missing_from_437", 437, U'\u20AC', 0x80},
    {"three_quarters_missing_from_437", 437, U'\u00BE', 0xBE},
    {"e_grave_in_850", 850, U'\u00E8', 0x8A},
    {"i_grave_in_850", 850, U'\u00EC', 0x8D},
    {"three_quarters_in_850", 850, U'\u00BE', 0xF3},
    {"l_stroke_missing_from_850", 850, U'\u0141', '?'},
    {"e_grave_in_1252", 1252, U'\u00E8', 0xE8},
    {"euro_sign_in_1252", 1252, U'\u20AC', 0x80},
    {"a_macron_not_fitted_to_a_in_1252", 1252, U'\u0101', '?'},
    {"e_grave_in_utf8", 65001, U'\u00E8', 0xE8},
    {"euro_sign_in_utf8", 65001, U'\u20AC', 0x80},
    {"cjk_in_utf8", 65001, U'\u4E2D', '?'},
    {"emoji_in_437", 437, U'\U0001F600', '?'},
    {"emoji_in_1252", 1252, U'\U0001F600', '?'},
};

class CodePage : public testing::TestWithParam<code_page_case> {};

TEST_P(CodePage, GivesThePagesByteOrTheSingleByteRule) {
    EXPECT_EQ(byte_in_code_page(GetParam().code_page, GetParam().character), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(Characters, CodePage, testing::ValuesIn(code_page_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#endif
