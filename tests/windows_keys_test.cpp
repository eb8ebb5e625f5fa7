#include "windows_keys.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct console_key_case {
    const char* name;
    console_key_event event;
    int code;
};

void PrintTo(const console_key_case& c, std::ostream* out) {
    *out << c.name;
}

constexpr bool down = true;
constexpr bool up = false;
constexpr int no_character = -1;

// Virtual-key codes of keys that the mapping does not name itself.
constexpr unsigned short vk_enter = 0x0D;
constexpr unsigned short vk_space = 0x20;
constexpr unsigned short vk_home = 0x24;
constexpr unsigned short vk_up = 0x26;
constexpr unsigned short vk_delete = 0x2E;
constexpr unsigned short vk_a = 0x41;
constexpr unsigned short vk_c = 0x43;
constexpr unsigned short vk_e = 0x45;
constexpr unsigned short vk_f1 = 0x70;
constexpr unsigned short vk_f12 = 0x7B;
constexpr unsigned short vk_oem_1 = 0xBA;
constexpr unsigned short vk_oem_7 = 0xDE;

const console_key_case console_key_cases[] = {
    {"letter", {down, vk_a, 'a', false, false}, 97},
    {"shifted_letter", {down, vk_a, 'A', false, false}, 65},
    {"enter", {down, vk_enter, '\r', false, false}, 13},
    {"space", {down, vk_space, ' ', false, false}, 32},
    {"ctrl_c_is_a_key", {down, vk_c, 3, true, false}, 3},
    {"escape", {down, virtual_key::escape, 27, false, false}, 27},
    {"escape_without_character", {down, virtual_key::escape, no_character, false, false}, 27},
    {"accented_letter_in_code_page_850", {down, vk_oem_1, 0x8A, false, false}, 0x8A},
    {"euro_sign_with_altgr", {down, vk_e, 0x80, true, true}, 0x80},
    {"up_arrow", {down, vk_up, no_character, false, false}, 0},
    {"home", {down, vk_home, no_character, false, false}, 0},
    {"delete", {down, vk_delete, no_character, false, false}, 0},
    {"f1", {down, vk_f1, no_character, false, false}, 0},
    {"f12", {down, vk_f12, no_character, false, false}, 0},
    {"alt_with_a_letter", {down, vk_a, 'a', false, true}, 0},
    {"ctrl_with_a_key_without_character", {down, vk_oem_7, no_character, true, false}, 0},

    {"key_released", {up, vk_a, 'a', false, false}, key_not_counted},
    {"shift_alone", {down, virtual_key::shift, no_character, false, false}, key_not_counted},
    {"ctrl_alone", {down, virtual_key::control, no_character, true, false}, key_not_counted},
    {"alt_alone", {down, virtual_key::alt, no_character, false, true}, key_not_counted},
    {"right_alt_alone", {down, virtual_key::right_alt, no_character, true, true}, key_not_counted},
    {"caps_lock", {down, virtual_key::caps_lock, no_character, false, false}, key_not_counted},
    {"num_lock", {down, virtual_key::num_lock, no_character, false, false}, key_not_counted},
    {"scroll_lock", {down, virtual_key::scroll_lock, no_character, false, false}, key_not_counted},
    {"pause", {down, virtual_key::pause, no_character, false, false}, key_not_counted},
    {"print_screen",
     {down, virtual_key::print_screen, no_character, false, false},
     key_not_counted},
    {"windows_key", {down, virtual_key::left_windows, no_character, false, false}, key_not_counted},
    {"apps_key", {down, virtual_key::apps, no_character, false, false}, key_not_counted},
    {"dead_key", {down, vk_oem_7, no_character, false, false}, key_not_counted},
};

class ConsoleKey : public testing::TestWithParam<console_key_case> {};

TEST_P(ConsoleKey, GivesItsCodeOrLetsTheWaitGoOn) {
    EXPECT_EQ(code_for_console_key(GetParam().event), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleKey, testing::ValuesIn(console_key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
