// The parts of the Windows console read that need Windows itself: code pages and the C runtime's
// file modes. They run under wine here.
#ifdef _WIN32

#include "console.h"
#include "named_cases.h"
#include "windows_keys.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using named_cases::PrintTo;

struct code_page_case {
    const char* name;
    unsigned code_page;
    char32_t character;
    int byte;
};

// A character the page holds gives the page's byte: ƒ is 0x9F in 437, not its 0x83 of 1252. One it
// lacks falls back to its own value if that fits a byte, as ¾ gives 0xBE, or to 0x80 for the euro
// sign, and otherwise to a question mark. UTF-8 needs several bytes for è, so the same fallback
// gives 0xE8.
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
                         named_cases::case_name);

// A redirected standard input: a file opened as the C runtime opens one by default, in text mode.
class RedirectedLine : public testing::Test {
  protected:
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / "try_string_routines_line.txt";

    // Runs after a failed assertion too, so no file is left for the next test.
    void TearDown() override {
        std::filesystem::remove(path);
    }

    void write_input(const std::string& bytes) const {
        // Binary mode, so that the bytes reach the file as given: text mode would write "\r\n" as
        // "\r\r\n".
        std::FILE* out = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        EXPECT_EQ(std::fclose(out), 0);
    }

    std::string line_read() const {
        std::FILE* in = std::fopen(path.string().c_str(), "r");
        if (in == nullptr) {
            // ASSERT macros need a function that returns void, so the failure is recorded by hand
            // and an empty line returned.
            ADD_FAILURE() << "cannot open " << path;
            return {};
        }
        char area[text_area_size] = {};
        read_line(area, in);
        EXPECT_EQ(std::fclose(in), 0);
        return area;
    }
};

TEST_F(RedirectedLine, KeepsTheByteThatTextModeTakesForTheEnd) {
    // The literal is split because a hexadecimal escape takes in every hex digit after it, and c
    // and d are both hex digits. A plain text-mode read would end after "ab".
    write_input("ab\x1A"
                "cd\n");
    EXPECT_EQ(line_read(), "ab\x1A"
                           "cd");
}

TEST_F(RedirectedLine, DropsTheCarriageReturnOfALineEnd) {
    write_input("ciao\r\nnext\r\n");
    // Neither byte of the line end stays, and the second line is left out.
    EXPECT_EQ(line_read(), "ciao");
}

} // namespace

#endif
