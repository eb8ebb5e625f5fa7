// Faults around the dialogue, on a real pseudo-terminal: a terminal that goes away, output that
// goes nowhere, standard input that is odd or huge, a key whose bytes arrive apart.
#include "named_cases.h"
#include "program_on_terminal.h"

#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using named_cases::PrintTo;

using namespace terminal_testing;
using namespace std::chrono_literals;
using namespace std::string_literals;

struct hangup_case {
    const char* name;
    bool hangup_ignored;
};

class HangUpDuringTheWait : public ProgramOnTerminal,
                            public testing::WithParamInterface<hangup_case> {};

// With SIGHUP ignored the read itself must notice the hang-up, or the program would wait forever.
TEST_P(HangUpDuringTheWait, EndsTheProgram) {
    launch how;
    how.hangup_ignored = GetParam().hangup_ignored;
    start(how);
    type_line_and_reach_the_wait("ciao");
    hang_up();
    const exit_status status = wait_for_exit();

    if (GetParam().hangup_ignored) {
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 255);
    } else {
        EXPECT_TRUE((status.exited && status.code == 255) || status.signal == SIGHUP)
            << "exit status " << status.code << ", signal " << status.signal;
    }
}

INSTANTIATE_TEST_SUITE_P(Hangups, HangUpDuringTheWait,
                         testing::Values(hangup_case{"hangup_signal_default", false},
                                         hangup_case{"hangup_signal_ignored", true}),
                         named_cases::case_name);

class OutputGoingNowhere : public ProgramOnTerminal,
                           public testing::WithParamInterface<launch::output_kind> {};

TEST_P(OutputGoingNowhere, StillEndsWithTheKeysCode) {
    if (GetParam() == launch::output_kind::full && access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    launch how;
    how.output = GetParam();
    start(how);
    if (under_wine()) {
        wait_for_raw_mode(); // no prompt to wait for: it goes nowhere
    }
    type("ciao\r");
    wait_for_raw_mode();
    type("a");
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 97);
    expect_screen("ciao\r\n"); // only the echo of the typed line reaches the screen
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputGoingNowhere,
                         testing::Values(launch::output_kind::closed, launch::output_kind::full),
                         [](const auto& info) {
                             return info.param == launch::output_kind::closed ? "closed"s
                                                                              : "full_device"s;
                         });

struct input_case {
    const char* name;
    std::string contents; // the file standard input reads, when no path is named
    const char* path;
    int flags;
    std::string text;
    std::string upper;
};

const std::string million_bytes = std::string(1'000'000, 'x') + "\n";

const input_case input_cases[] = {
    {"directory_is_end_of_input", "", "/", O_RDONLY | O_DIRECTORY, "", ""},
    {"unreadable_is_end_of_input", "", "/dev/null", O_WRONLY, "", ""},
    {"empty_file", "", nullptr, O_RDONLY, "", ""},
    {"million_byte_line_cut", million_bytes, nullptr, O_RDONLY, std::string(31, 'x'),
     std::string(31, 'X')},
    {"zero_byte_ends_the_text", "ab\0cd\n"s, nullptr, O_RDONLY, "ab", "AB"},
    {"crlf_line", "ciao\r\n", nullptr, O_RDONLY, "ciao", "CIAO"},
    // The byte that ends a file in the Windows C runtime's text mode is a byte like any other.
    {"control_z_is_a_byte", "ab\032cd\n", nullptr, O_RDONLY, "ab\032cd", "AB\032CD"},
};

class StandardInputNotTheTerminal : public ProgramOnTerminal,
                                    public testing::WithParamInterface<input_case> {};

TEST_P(StandardInputNotTheTerminal, GivesTheTextAndTheKeyStillComesFromTheTerminal) {
    SKIP_UNDER_WINE("with standard input redirected, wine reads no key from the terminal");
    const input_case& input = GetParam();
    const std::string path = input.path != nullptr ? input.path : file_holding(input.contents);
    start({.input_path = path, .input_flags = input.flags});
    wait_for_screen_text(message_6_end);
    wait_for_raw_mode();
    type("a");
    const exit_status status = wait_for_exit();

    expect_screen(
        expected_screen("", input.text, static_cast<int>(input.text.size()), input.upper));
    EXPECT_EQ(status.code, 97);
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Inputs, StandardInputNotTheTerminal, testing::ValuesIn(input_cases),
                         named_cases::case_name);

// Another program may leave the terminal's open file non-blocking: the line is still waited for.
TEST_F(ProgramOnTerminal, NonBlockingStandardInputWaitsForTheTypedLine) {
    launch how;
    how.input_non_blocking = true;
    start(how);
    wait_for_screen_text(prompt);
    // Time enough for a reader that takes "nothing yet" for the end of input to go on without it.
    std::this_thread::sleep_for(100ms);
    type_line_and_reach_the_wait("ciao");
    type("a");
    const exit_status status = wait_for_exit();

    expect_screen(expected_screen("ciao\r\n", "ciao", 4, "CIAO"));
    EXPECT_EQ(status.code, 97);
    expect_mode_as_before();
}

struct split_key_case {
    const char* name;
    std::vector<std::string> pieces;
    int status;
};

// A few milliseconds apart, as over a slow link: well within the window that joins a key's bytes.
constexpr auto gap_between_pieces = 5ms;

const split_key_case split_key_cases[] = {
    {"arrow_byte_by_byte", {"\x1B", "[", "A"}, 0},
    {"f5_in_two_pieces", {"\x1B[1", "5~"}, 0},
    {"ctrl_arrow_in_two_pieces", {"\x1B[1;", "5A"}, 0},
    {"e_grave_byte_by_byte", {"\xC3", "\xA8"}, 232},
    {"euro_sign_byte_by_byte", {"\xE2", "\x82", "\xAC"}, 128},
};

class KeyInPieces : public ProgramOnTerminal, public testing::WithParamInterface<split_key_case> {};

TEST_P(KeyInPieces, IsReadAsOneKey) {
    SKIP_UNDER_WINE("wine 8 decodes each read from the terminal on its own, so a key whose "
                    "bytes arrive apart becomes several keys");
    start();
    type_line_and_reach_the_wait("ciao");
    for (const std::string& piece : GetParam().pieces) {
        type(piece);
        std::this_thread::sleep_for(gap_between_pieces);
    }
    const exit_status status = wait_for_exit();

    EXPECT_EQ(status.code, GetParam().status);
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyInPieces, testing::ValuesIn(split_key_cases),
                         named_cases::case_name);

} // namespace
