/*
 * Feeds rows of console key events to a console_key_reader and compares what it answers, and after
 * how many events, with the row. press() and release() build the events, console_keys_cases lists
 * them, and the one parameterized test passes them to after() until it returns something other
 * than key_not_counted. An expected result is a character's code point, 0 for a key that ends the
 * wait without a character, or key_not_counted when the wait goes on. The order of events in a row
 * matters, since the reader must remember earlier ones: half of a surrogate pair, or digits typed
 * while Alt is held.
 */
#include "named_cases.h"
#include "windows_keys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using named_cases::PrintTo;

// The modifiers an event reports as held; AltGr is reported as Ctrl with Alt. Shift is left out:
// the character an event carries already says what it did.
enum class held { nothing, ctrl, alt, altgr };

// The fields are filled by position, so their order here must follow console_key_event.
// held::altgr sets both the Ctrl and the Alt field; a character left at 0 means that the event
// carries none.
constexpr console_key_event press(unsigned short vk, char16_t character = 0,
                                  held modifiers = held::nothing, unsigned layout_character = 0) {
    return {true,
            vk,
            character,
            modifiers == held::ctrl || modifiers == held::altgr,
            modifiers == held::alt || modifiers == held::altgr,
            layout_character};
}

constexpr console_key_event release(unsigned short vk, char16_t character = 0,
                                    held modifiers = held::nothing) {
    // Built from a press so that both kinds of event agree in all but key_down; the layout
    // character stays 0.
    console_key_event key = press(vk, character, modifiers);
    key.key_down = false;
    return key;
}

// events_consumed counts from 1 and may be less than the number of events: surrogate_pair has four
// and ends at the third. When nothing ends the wait it equals the number of events.
struct console_keys_case {
    const char* name;
    std::vector<console_key_event> events;
    int typed;                   // what the events come to, or key_not_counted
    std::size_t events_consumed; // up to the one that ends the wait
};

// Virtual-key codes of keys that the mapping does not name itself.
constexpr unsigned short vk_enter = 0x0D;
constexpr unsigned short vk_space = 0x20;
constexpr unsigned short vk_home = 0x24;
constexpr unsigned short vk_up = 0x26;
constexpr unsigned short vk_delete = 0x2E;
constexpr unsigned short vk_1 = 0x31;
constexpr unsigned short vk_6 = 0x36;
constexpr unsigned short vk_a = 0x41;
constexpr unsigned short vk_c = 0x43;
constexpr unsigned short vk_e = 0x45;
// Numeric keypad digit n is 0x60 + n, apart from the digits of the top row (vk_1 is 0x31), so the
// reader can tell an Alt code from Alt with an ordinary digit.
constexpr unsigned short vk_numpad_1 = 0x61;
constexpr unsigned short vk_numpad_2 = 0x62;
constexpr unsigned short vk_numpad_6 = 0x66;
constexpr unsigned short vk_numpad_9 = 0x69;
constexpr unsigned short vk_f1 = 0x70;
constexpr unsigned short vk_f12 = 0x7B;
constexpr unsigned short vk_oem_1 = 0xBA;
constexpr unsigned short vk_oem_4 = 0xDB;
constexpr unsigned short vk_oem_7 = 0xDE;
// Windows uses this code for Unicode text sent as keystrokes. The character comes in UTF-16 units,
// so one above 0xFFFF takes two presses.
constexpr unsigned short vk_packet = 0xE7;

// What MapVirtualKey says the keys type alone: US-International's ' is dead, Italian's ò is not.
constexpr unsigned dead_apostrophe = dead_key_mark | '\'';
// It describes the key without modifiers only: with AltGr held and no character in the event, the
// same key is still expected to count as dead.
constexpr unsigned o_grave = 0xF2;

// alt is the key an event is about, alt_held the modifier reported with it; a press of Alt itself
// gives both.
constexpr auto alt = virtual_key::alt;
constexpr auto alt_held = held::alt;

// In surrogate_pair, 0xD83D gives no answer yet, its release is passed over, and 0xDE00 completes
// 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600 at event 3. A half without its partner comes to 0xFFFD.
// In alt_with_numpad_126 the digits give nothing by themselves: the release of Alt, event 8,
// carries the character. The same release without digits before it is not counted, and with digits
// but no character it comes to 0.
const console_keys_case console_keys_cases[] = {
    {"letter", {press(vk_a, u'a')}, 'a', 1},
    {"shifted_letter", {press(vk_a, u'A')}, 'A', 1},
    {"enter", {press(vk_enter, u'\r')}, 13, 1},
    {"space", {press(vk_space, u' ')}, 32, 1},
    {"ctrl_c_is_a_key", {press(vk_c, 3, held::ctrl)}, 3, 1},
    {"escape", {press(virtual_key::escape, 27)}, 27, 1},
    {"escape_without_character", {press(virtual_key::escape)}, 27, 1},
    {"accented_letter", {press(vk_oem_1, u'\u00F2', held::nothing)}, 0xF2, 1},
    {"euro_sign_with_altgr", {press(vk_e, u'\u20AC', held::altgr)}, 0x20AC, 1},
    {"up_arrow", {press(vk_up)}, 0, 1},
    {"home", {press(vk_home)}, 0, 1},
    {"delete", {press(vk_delete)}, 0, 1},
    {"f1", {press(vk_f1)}, 0, 1},
    {"f12", {press(vk_f12)}, 0, 1},
    {"altgr_with_an_arrow", {press(vk_up, 0, held::altgr)}, 0, 1},
    {"alt_with_a_letter", {press(vk_a, u'a', alt_held)}, 0, 1},
    {"ctrl_with_a_key_without_character", {press(vk_oem_7, 0, held::ctrl, '\'')}, 0, 1},

    {"key_released", {release(vk_a, u'a')}, key_not_counted, 1},
    {"shift_alone", {press(virtual_key::shift)}, key_not_counted, 1},
    {"ctrl_alone", {press(virtual_key::control, 0, held::ctrl)}, key_not_counted, 1},
    {"alt_alone", {press(alt, 0, alt_held)}, key_not_counted, 1},
    {"right_alt_alone", {press(virtual_key::right_alt, 0, held::altgr)}, key_not_counted, 1},
    {"caps_lock", {press(virtual_key::caps_lock)}, key_not_counted, 1},
    {"num_lock", {press(virtual_key::num_lock)}, key_not_counted, 1},
    {"scroll_lock", {press(virtual_key::scroll_lock)}, key_not_counted, 1},
    {"pause", {press(virtual_key::pause)}, key_not_counted, 1},
    {"print_screen", {press(virtual_key::print_screen)}, key_not_counted, 1},
    {"windows_key", {press(virtual_key::left_windows)}, key_not_counted, 1},
    {"apps_key", {press(virtual_key::apps)}, key_not_counted, 1},
    {"alt_pressed_and_released", {press(alt, 0, alt_held), release(alt)}, key_not_counted, 2},

    {"dead_key_marked_by_the_layout",
     {press(vk_oem_7, 0, held::nothing, dead_apostrophe)},
     key_not_counted,
     1},
    {"dead_key_then_its_letter",
     {press(vk_oem_7, 0, held::nothing, dead_apostrophe), release(vk_oem_7),
      press(vk_e, u'\u00E9', held::nothing, 'e')},
     0xE9,
     3},
    {"dead_key_with_shift_on_a_digit", {press(vk_6, 0, held::nothing, '6')}, key_not_counted, 1},
    {"dead_key_with_altgr_on_a_digit", {press(vk_1, 0, held::altgr, '1')}, key_not_counted, 1},
    {"dead_key_with_altgr_on_an_oem_key",
     {press(vk_oem_4, 0, held::altgr, o_grave)},
     key_not_counted,
     1},
    {"oem_key_the_layout_says_nothing_of", {press(vk_oem_7)}, key_not_counted, 1},
    {"ctrl_with_a_dead_key", {press(vk_oem_7, 0, held::ctrl, dead_apostrophe)}, 0, 1},
    {"alt_with_a_dead_key", {press(vk_oem_7, 0, alt_held, dead_apostrophe)}, 0, 1},

    {"packet_character", {press(vk_packet, u'\u00E8')}, 0xE8, 1},
    {"surrogate_pair",
     {press(vk_packet, 0xD83D), release(vk_packet, 0xD83D), press(vk_packet, 0xDE00),
      release(vk_packet, 0xDE00)},
     0x1F600,
     3},
    {"surrogate_pair_without_key_releases",
     {press(vk_packet, 0xD83D), press(vk_packet, 0xDE00)},
     0x1F600,
     2},
    {"high_surrogate_then_a_letter", {press(vk_packet, 0xD83D), press(vk_a, u'a')}, 0xFFFD, 2},
    {"lone_low_surrogate", {press(vk_packet, 0xDE00)}, 0xFFFD, 1},

    {"alt_with_numpad_126",
     {press(alt, 0, alt_held), press(vk_numpad_1, 0, alt_held), release(vk_numpad_1, 0, alt_held),
      press(vk_numpad_2, 0, alt_held), release(vk_numpad_2, 0, alt_held),
      press(vk_numpad_6, 0, alt_held), release(vk_numpad_6, 0, alt_held), release(alt, u'~')},
     '~',
     8},
    {"alt_with_numpad_96_released_with_alt_still_reported",
     {press(alt, 0, alt_held), press(vk_numpad_9, 0, alt_held), press(vk_numpad_6, 0, alt_held),
      release(alt, u'`', alt_held)},
     '`',
     4},
    {"alt_with_numpad_digits_typing_nothing",
     {press(alt, 0, alt_held), press(vk_numpad_1, 0, alt_held), release(alt)},
     0,
     3},
    {"alt_with_a_numpad_digit_then_a_letter",
     {press(alt, 0, alt_held), press(vk_numpad_1, 0, alt_held), press(vk_a, u'a', alt_held)},
     0,
     3},
    {"altgr_with_a_numpad_digit", {press(vk_numpad_1, u'1', held::altgr)}, '1', 1},
};

class ConsoleKeys : public testing::TestWithParam<console_keys_case> {};

TEST_P(ConsoleKeys, GiveWhatTheyTypeOrLetTheWaitGoOn) {
    // A new reader for each row, so that no pending surrogate or Alt digit passes from one row to
    // the next.
    console_key_reader reader;
    int typed = key_not_counted;
    std::size_t consumed = 0;
    for (const console_key_event& key : GetParam().events) {
        // Counted before the outcome is known, so that the event that ends the wait is included.
        ++consumed;
        typed = reader.after(key);
        // Going on past the answer would overwrite it with what the next event, often a release,
        // returns.
        if (typed != key_not_counted) {
            break;
        }
    }
    EXPECT_EQ(typed, GetParam().typed);
    EXPECT_EQ(consumed, GetParam().events_consumed);
}

// GoogleTest needs the names that case_name returns to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Events, ConsoleKeys, testing::ValuesIn(console_keys_cases),
                         named_cases::case_name);

} // namespace
