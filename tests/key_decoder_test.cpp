/*
 * These tests run decode_key against a scripted keyboard and check what it returns, how many bytes
 * it takes and how long it is willing to wait for each. Every table entry is one key press, given
 * as the bytes that arrive together and those that come after a pause. The keyboard records each
 * request, so timing is checked from the timeouts asked for, without any real waiting. A second
 * table looks at whether the decoder asks for more after a burst, and the last tests cover a
 * failed source and the mapping from characters to bytes.
 */
#include "key_decoder.h"
#include "named_cases.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using named_cases::PrintTo;

using namespace std::string_literals;

// A keyboard that sends `at_once` in one burst, then nothing for longer than the sequence window,
// then `after_pause`; past its end nothing more arrives, and a wait without limit fails. It keeps
// the timeout of every request, and whether one came after the burst (`paused`).
struct scripted_keyboard final : key_byte_source {
    // Either string may be empty: an empty at_once makes the keyboard start with the pause.
    scripted_keyboard(std::string at_once, std::string after_pause)
        : at_once(std::move(at_once)), after_pause(std::move(after_pause)) {}

    std::string at_once;
    std::string after_pause;
    // Index of the next byte in at_once and after_pause taken as one string, and so also the
    // number of bytes consumed.
    std::size_t sent = 0;
    // Set by the first request made after the burst is used up, whether or not that request times
    // out.
    bool paused = false;
    std::vector<std::chrono::milliseconds> timeouts;

    // The pause happens once. A limited wait that meets it gets no_byte_in_time; an unlimited one
    // outlasts it and goes on to after_pause. For "\x1B" then "a", the first request gives 27, the
    // second times out, and "a" stays unread with sent at 1.
    int next_byte(std::chrono::milliseconds timeout) override {
        // Recorded before any return, so that requests that time out or fail are kept too.
        timeouts.push_back(timeout);
        if (sent == at_once.size() && !paused) {
            paused = true;
            if (timeout != wait_without_limit) {
                return no_byte_in_time;
            }
        }
        const std::string all = at_once + after_pause;
        // An unlimited wait here would hang a real keyboard's reader; failing instead lets the
        // test finish.
        if (sent == all.size()) {
            return timeout == wait_without_limit ? source_failed : no_byte_in_time;
        }
        // Through unsigned char, so that 0xC3 arrives as 195 and not as a negative number where
        // char is signed.
        return static_cast<unsigned char>(all[sent++]);
    }
};

// One key press and what decode_key must make of it. The bytes are std::string, as a key may send
// a zero byte.
struct key_case {
    const char* name;
    std::string at_once;
    std::string after_pause;
    // 0 for a key without a character, such as an arrow or Alt with a letter, '?' for a character
    // that has no byte, and the first byte's value for malformed UTF-8.
    int code;
    // Counted over both strings; bytes beyond it belong to the next key and must still be unread.
    std::size_t consumed;
};

// "\x1B" and "a" are separate literals because a hex escape would swallow the "a" as another
// digit, and the s suffix keeps "\0" from becoming an empty string. Malformed UTF-8 is used up as
// far as it was read: C3 followed by "a" gives 195 and takes both bytes. The euro sign gives 128,
// its Windows-1252 byte, the same code as the control character C2 80.
const key_case key_cases[] = {
    {"lowercase_letter", "a", "", 97, 1},
    {"shifted_letter", "A", "", 65, 1},
    {"enter", "\r", "", 13, 1},
    {"space", " ", "", 32, 1},
    {"ctrl_c", "\x03", "", 3, 1},
    {"ctrl_s", "\x13", "", 19, 1},
    {"backspace", "\x7F", "", 127, 1},
    {"ctrl_space", "\0"s, "", 0, 1},
    {"waits_without_limit_for_the_first_byte", "", "a", 97, 1},
    {"key_typed_after_it_is_left_alone", "ab", "", 97, 1},

    {"escape_alone", "\x1B", "", 27, 1},
    {"escape_then_a_later_key", "\x1B", "a", 27, 1},
    {"alt_with_a_letter",
     "\x1B"
     "a",
     "", 0, 2},
    {"alt_with_escape", "\x1B\x1B", "", 0, 2},
    {"alt_with_an_accented_letter", "\x1B\xC3\xA8", "", 0, 3},

    {"up_arrow", "\x1B[A", "", 0, 3},
    {"up_arrow_application_mode", "\x1BOA", "", 0, 3},
    {"ctrl_up_arrow", "\x1B[1;5A", "", 0, 6},
    {"shift_up_arrow_rxvt", "\x1B[a", "", 0, 3},
    {"alt_up_arrow_rxvt", "\x1B\x1B[A", "", 0, 4},
    {"home_xterm", "\x1B[H", "", 0, 3},
    {"home_vt220", "\x1B[1~", "", 0, 4},
    {"end_xterm", "\x1B[F", "", 0, 3},
    {"end_vt220", "\x1B[4~", "", 0, 4},
    {"insert", "\x1B[2~", "", 0, 4},
    {"delete", "\x1B[3~", "", 0, 4},
    {"page_up", "\x1B[5~", "", 0, 4},
    {"page_down", "\x1B[6~", "", 0, 4},
    {"f1_xterm", "\x1BOP", "", 0, 3},
    {"f1_with_modifier_in_ss3", "\x1BO5P", "", 0, 4},
    {"f1_rxvt", "\x1B[11~", "", 0, 5},
    {"f1_linux_console", "\x1B[[A", "", 0, 4},
    {"f5_linux_console", "\x1B[[E", "", 0, 4},
    {"f5", "\x1B[15~", "", 0, 5},
    {"shift_f5", "\x1B[15;2~", "", 0, 7},
    {"f12", "\x1B[24~", "", 0, 5},
    {"sequence_then_a_later_key_in_the_same_burst", "\x1B[Ax", "", 0, 3},
    {"sequence_cut_short", "\x1B[1;", "5A", 0, 4},
    {"linux_console_prefix_then_a_later_key", "\x1B[[", "A", 0, 3},
    {"shift_insert_rxvt", "\x1B[2$", "", 0, 4},
    {"shift_page_up_rxvt", "\x1B[5$", "", 0, 4},
    {"shift_home_rxvt", "\x1B[7$", "", 0, 4},
    {"shift_f11_rxvt", "\x1B[23$", "", 0, 5},
    {"alt_shift_insert_rxvt", "\x1B\x1B[2$", "", 0, 5},
    {"rxvt_shifted_key_then_a_later_key_in_the_same_burst", "\x1B[2$x", "", 0, 4},

    {"e_grave_utf8", "\xC3\xA8", "", 232, 2},
    {"e_acute_utf8", "\xC3\xA9", "", 233, 2},
    {"a_grave_utf8", "\xC3\xA0", "", 224, 2},
    {"y_diaeresis_utf8", "\xC3\xBF", "", 255, 2},
    {"first_c1_control_utf8", "\xC2\x80", "", 128, 2},
    {"euro_sign_utf8", "\xE2\x82\xAC", "", 128, 3},
    {"em_dash_utf8", "\xE2\x80\x94", "", 0x97, 3},
    {"oe_ligature_utf8", "\xC5\x92", "", 0x8C, 2},
    {"l_stroke_has_no_byte", "\xC5\x82", "", '?', 2},
    {"cjk_has_no_byte", "\xE4\xB8\xAD", "", '?', 3},
    {"emoji_has_no_byte", "\xF0\x9F\x98\x80", "", '?', 4},

    {"latin1_e_grave", "\xE8", "", 232, 1},
    {"latin1_byte_then_a_later_key", "\xE8", "a", 232, 1},
    {"lone_continuation_byte", "\x80", "", 128, 1},
    {"never_a_lead_c0", "\xC0\xAF", "", 192, 1},
    {"never_a_lead_ff", "\xFF", "", 255, 1},
    {"lead_cut_short", "\xC3", "\xA8", 195, 1},
    {"lead_then_no_continuation",
     "\xC3"
     "a",
     "", 195, 2},
    {"overlong_three_bytes", "\xE0\x80\xAF", "", 224, 3},
    {"surrogate", "\xED\xA0\x80", "", 237, 3},
    {"beyond_unicode", "\xF4\x90\x80\x80", "", 244, 4},
};

class DecodeKey : public testing::TestWithParam<key_case> {};

// The count matters as much as the code: one byte too few would leave the tail of a sequence to be
// read as typed keys, one too many would eat the next key.
TEST_P(DecodeKey, GivesTheCodeAndConsumesTheWholeKey) {
    scripted_keyboard keyboard{GetParam().at_once, GetParam().after_pause};
    const int code = decode_key(keyboard);
    EXPECT_EQ(code, GetParam().code);
    EXPECT_EQ(keyboard.sent, GetParam().consumed);
}

// The first byte is awaited without limit, every later one for 50 ms: the Escape window.
TEST_P(DecodeKey, WaitsForTheFirstByteWithoutLimitAndForTheRestWithinTheWindow) {
    scripted_keyboard keyboard{GetParam().at_once, GetParam().after_pause};
    decode_key(keyboard);
    // An assertion, not an expectation, since front() on an empty vector is undefined.
    ASSERT_FALSE(keyboard.timeouts.empty());
    EXPECT_EQ(keyboard.timeouts.front(), wait_without_limit);
    for (std::size_t i = 1; i < keyboard.timeouts.size(); ++i) {
        EXPECT_EQ(keyboard.timeouts[i], std::chrono::milliseconds{50}) << "request " << i;
    }
}

// GoogleTest wants unique test names made of letters, digits and underscores, which the name
// fields of both tables keep to.
INSTANTIATE_TEST_SUITE_P(Keys, DecodeKey, testing::ValuesIn(key_cases), named_cases::case_name);

struct burst_case {
    const char* name;
    std::string burst;
    // The value expected in scripted_keyboard::paused.
    bool waits_out_the_window;
};

// A key is given at its last byte; only a burst that a longer key may still follow waits out the
// window after it.
const burst_case burst_cases[] = {
    {"escape", "\x1B", true},
    {"linux_console_prefix", "\x1B[[", true},
    {"sequence_cut_short", "\x1B[1;", true},
    {"utf8_lead", "\xC3", true},
    {"letter", "a", false},
    {"alt_with_a_letter",
     "\x1B"
     "a",
     false},
    {"up_arrow", "\x1B[A", false},
    {"f1_rxvt", "\x1B[11~", false},
    {"f1_linux_console", "\x1B[[A", false},
    {"shift_insert_rxvt", "\x1B[2$", false},
    {"shift_page_up_rxvt", "\x1B[5$", false},
    {"shift_home_rxvt", "\x1B[7$", false},
    {"shift_f11_rxvt", "\x1B[23$", false},
    {"e_grave_utf8", "\xC3\xA8", false},
};

class KeyBurst : public testing::TestWithParam<burst_case> {};

// With nothing after the burst, paused turns true only if the decoder asks for one more byte.
// "\x1B[A" is complete at its A, so no such request comes; "\x1B[[" could still become a function
// key, so the decoder must ask and time out. A needless request would delay that key by the whole
// window.
TEST_P(KeyBurst, WaitsOutTheWindowOnlyWhereTheKeyMayGoOn) {
    scripted_keyboard keyboard{GetParam().burst, ""};
    decode_key(keyboard);
    EXPECT_EQ(keyboard.paused, GetParam().waits_out_the_window);
    EXPECT_EQ(keyboard.sent, GetParam().burst.size());
}

INSTANTIATE_TEST_SUITE_P(Bursts, KeyBurst, testing::ValuesIn(burst_cases), named_cases::case_name);

// With both strings empty, the first, unlimited request passes the pause and finds nothing left,
// so it gets source_failed.
TEST(DecodeKey, AFailedSourceBeforeAnyByteGivesMinusOne) {
    scripted_keyboard keyboard("", "");
    EXPECT_EQ(decode_key(keyboard), -1);
}

// U+00E8 keeps its Latin-1 value; U+20AC and U+0178 lie above 0xFF but have places in
// Windows-1252; U+0100, the first character past Latin-1, has none and becomes '?'.
TEST(ByteForCharacter, FollowsLatin1ThenWindows1252ThenQuestionMark) {
    EXPECT_EQ(byte_for_character(U'a'), 'a');
    EXPECT_EQ(byte_for_character(U'\u00E8'), 0xE8);
    EXPECT_EQ(byte_for_character(U'\u20AC'), 0x80);
    EXPECT_EQ(byte_for_character(U'\u0178'), 0x9F);
    EXPECT_EQ(byte_for_character(U'\u0100'), '?');
    EXPECT_EQ(byte_for_character(U'\U0001F600'), '?');
}

} // namespace
