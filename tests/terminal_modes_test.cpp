// The typed line read from a terminal that another program left in a mode of its own, on a real
// pseudo-terminal: whatever the mode found, the line is read in line input, the key typed ahead
// with it still closes the dialogue, nothing typed is left for the shell, and the mode found
// comes back exactly.
#include "named_cases.h"
#include "program_on_terminal.h"
#include "starting_modes.h"

#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using named_cases::PrintTo;

using namespace terminal_testing;
using namespace std::chrono_literals;

// A read gives what has arrived, nothing at all if nothing has.
void reads_return_at_once(termios& mode) {
    byte_by_byte(mode, 0, 0);
}

void reads_wait_half_a_second(termios& mode) {
    byte_by_byte(mode, 0, 5);
}

void reads_wait_for_three_bytes(termios& mode) {
    byte_by_byte(mode, 3, 0);
}

// Canonical input ignores VMIN, which a reader that trusts it would not.
void canonical_with_vmin_0(termios& mode) {
    mode.c_cc[VMIN] = 0;
}

const char* const wine_leaves_icrnl =
    "from a non-canonical mode wine's console leaves ICRNL on, so Enter reaches it as Ctrl+J, "
    "which ends no line";

struct starting_mode_case {
    const char* name;
    mode_change starting_mode; // null: canonical, as a shell leaves it
    bool key_typed_ahead;      // the key typed in one burst with the line
    bool slow_typer;           // typing begins only after VTIME has run out more than once
    const char* wine_gap;      // why wine cannot pass the case, if it cannot
};

const starting_mode_case starting_mode_cases[] = {
    {"canonical", nullptr, false, false, nullptr},
    {"editor_raw_enter_as_line_feed", editor_raw_enter_as_line_feed, false, false,
     wine_leaves_icrnl},
    {"editor_raw_enter_as_carriage_return", editor_raw_enter_as_carriage_return, false, false,
     nullptr},
    {"cbreak_without_echo", cbreak_without_echo, false, false, wine_leaves_icrnl},
    {"vmin_0_vtime_0", reads_return_at_once, false, false, wine_leaves_icrnl},
    {"vmin_0_vtime_5_slow_typer", reads_wait_half_a_second, false, true, wine_leaves_icrnl},
    {"vmin_3", reads_wait_for_three_bytes, false, false, wine_leaves_icrnl},
    {"canonical_with_vmin_0", canonical_with_vmin_0, false, false, nullptr},
    {"canonical_key_typed_ahead", nullptr, true, false, nullptr},
    {"cbreak_key_typed_ahead", cbreak, true, false, wine_leaves_icrnl},
    {"raw_key_typed_ahead", editor_raw_enter_as_carriage_return, true, false, nullptr},
};

// The closing key: no message holds an x, so its echo, typed ahead in line input, stands out.
const std::string key = "x";

// While the line is read, the terminal is in line input.
class LineFromTheTerminal : public ProgramOnTerminal {};

class LineFromAStartingMode : public LineFromTheTerminal,
                              public testing::WithParamInterface<starting_mode_case> {};

// What the screen shows for ciao: output and echo alike go out with bare line feeds where the
// mode found does not turn them into CR LF, as the line input keeps the output as found.
std::string screen_for_ciao(const termios& mode) {
    std::string shown = expected_screen("ciao\r\n", "ciao", 4, "CIAO");
    if (!under_wine() && ((mode.c_oflag & OPOST) == 0 || (mode.c_oflag & ONLCR) == 0)) {
        for (std::size_t at = shown.find("\r\n"); at != std::string::npos;
             at = shown.find("\r\n", at)) {
            shown.erase(at, 1);
        }
    }
    return shown;
}

TEST_P(LineFromAStartingMode, IsReadInLineInputAndTheModeFoundComesBack) {
    const starting_mode_case& mode = GetParam();
    if (mode.wine_gap != nullptr) {
        SKIP_UNDER_WINE(mode.wine_gap);
    }
    launch how;
    how.starting_mode = mode.starting_mode;
    start(how);
    wait_for_screen_text(prompt);
    wait_for_line_input();
    if (mode.slow_typer) {
        std::this_thread::sleep_for(600ms);
    }
    if (mode.key_typed_ahead) {
        type("ciao\r" + key);
    } else {
        type("ciao\r");
        wait_for_screen_text(message_6_end);
        wait_for_the_key_wait();
        type(key);
    }
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, key[0]);
    if (mode.key_typed_ahead) {
        // The key's echo comes with the line's, and may stand before or among the messages
        // after it, as the program writes them meanwhile.
        std::string shown = screen();
        std::erase(shown, key[0]);
        EXPECT_NE(shown.find(prompt + "ciao"), std::string::npos) << screen();
        EXPECT_NE(shown.find("La lunghezza della stringa ciao e': 4"), std::string::npos)
            << screen();
        EXPECT_TRUE(shown.ends_with("CIAO" + message_6_end)) << screen();
    } else {
        expect_screen(screen_for_ciao(mode_before()));
    }
    expect_mode_as_before();
    EXPECT_EQ(left_for_the_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, LineFromAStartingMode, testing::ValuesIn(starting_mode_cases),
                         named_cases::case_name);

const char* const wine_meets_line_feed =
    "Enter typed before wine's console makes the terminal raw goes through the terminal's ICRNL "
    "and reaches wine as Ctrl+J, which ends no line";

struct typed_before_case {
    const char* name;
    mode_change starting_mode; // null: canonical, as a shell leaves it
    std::string typed_before;  // typed before the program starts: before line input is set
    std::string typed_later;   // typed once the line is read in line input
    bool key_typed_ahead;      // the key typed with the bytes before the start
    const char* wine_gap;      // why wine cannot pass the case, if it cannot
};

// Enter, typed before line input is set, is a carriage return wherever the mode found does not
// turn it into a line feed, as raw mode does not; line input must end the line there all the same.
const typed_before_case typed_before_cases[] = {
    {"raw_line_and_key", editor_raw_enter_as_carriage_return, "ciao\r" + key, "", true, nullptr},
    {"raw_line_then_key_at_the_wait", editor_raw_enter_as_carriage_return, "ciao\r", "", false,
     nullptr},
    {"raw_half_line", editor_raw_enter_as_carriage_return, "ci", "ao\r", false, nullptr},
    {"raw_enter_as_line_feed_line_and_key", editor_raw_enter_as_line_feed, "ciao\r" + key, "", true,
     wine_meets_line_feed},
    {"cbreak_line_and_key", cbreak, "ciao\r" + key, "", true, wine_meets_line_feed},
    {"cbreak_half_line", cbreak_without_echo, "ci", "ao\r", false, wine_leaves_icrnl},
    {"canonical_line_and_key", nullptr, "ciao\r" + key, "", true, wine_meets_line_feed},
    {"canonical_half_line", nullptr, "ci", "ao\r", false, nullptr},
};

class TypedBeforeTheStart : public LineFromTheTerminal,
                            public testing::WithParamInterface<typed_before_case> {};

TEST_P(TypedBeforeTheStart, EndsTheLineAtEnterAndLeavesWhatFollowsForTheKey) {
    const typed_before_case& typed = GetParam();
    if (typed.wine_gap != nullptr) {
        SKIP_UNDER_WINE(typed.wine_gap);
    }
    launch how;
    how.starting_mode = typed.starting_mode;
    how.typed_before_start = typed.typed_before;
    start(how);
    if (!typed.typed_later.empty()) {
        wait_for_screen_text(prompt);
        wait_for_line_input();
        type(typed.typed_later);
    }
    if (!typed.key_typed_ahead) {
        wait_for_screen_text(message_6_end);
        wait_for_the_key_wait();
        type(key);
    }
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, key[0]);
    // Where the mode found echoes, the bytes typed before the start stand before the messages.
    std::string shown = screen();
    std::erase(shown, key[0]);
    EXPECT_NE(shown.find("La lunghezza della stringa ciao e': 4"), std::string::npos) << screen();
    EXPECT_TRUE(shown.ends_with("CIAO" + message_6_end)) << screen();
    expect_mode_as_before();
    EXPECT_EQ(left_for_the_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, TypedBeforeTheStart, testing::ValuesIn(typed_before_cases),
                         named_cases::case_name);

// A signal that ends the program while it reads the line puts the mode found back first, here a
// cbreak mode without echo.
TEST_F(LineFromTheTerminal, SignalDuringTheLinePutsTheModeFoundBack) {
    SKIP_UNDER_WINE(wine_leaves_icrnl);
    launch how;
    how.starting_mode = cbreak_without_echo;
    start(how);
    wait_for_screen_text(prompt);
    wait_for_line_input();
    type("ci");
    kill(pid_, SIGTERM);
    const exit_status status = wait_for_exit();

    EXPECT_FALSE(status.exited) << "exit status " << status.code;
    EXPECT_EQ(status.signal, SIGTERM);
    expect_mode_as_before();
}

} // namespace
