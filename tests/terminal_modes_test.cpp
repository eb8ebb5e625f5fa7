// The typed line read from a terminal that another program left in a mode of its own, on a real
// pseudo-terminal: whatever the mode found, the line is read in line input, the key typed ahead
// with it still closes the dialogue, nothing typed is left for the shell, and the mode found
// comes back exactly.
#include "named_cases.h"
#include "program_on_terminal.h"

#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using named_cases::PrintTo;

using namespace terminal_testing;
using namespace std::chrono_literals;

// An editor's raw mode, with Enter still sent on as a line feed.
void editor_raw_enter_as_line_feed(termios& mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | INPCK | ISTRIP | IXON);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
}

// Enter arrives as the carriage return it sends.
void editor_raw_enter_as_carriage_return(termios& mode) {
    editor_raw_enter_as_line_feed(mode);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
}

void cbreak(termios& mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
}

void cbreak_without_echo(termios& mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
}

void byte_by_byte(termios& mode, cc_t least_bytes, cc_t tenths_of_a_second) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    mode.c_cc[VMIN] = least_bytes;
    mode.c_cc[VTIME] = tenths_of_a_second;
}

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

class LineFromTheTerminal : public ProgramOnTerminal {
  protected:
    // The program's terminal opened anew, so that what it leaves in the terminal's input can be
    // read once it has ended: its standard input, once it is running.
    void open_terminal_of_program() {
        terminal_ = open(("/proc/" + std::to_string(pid_) + "/fd/0").c_str(),
                         O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(terminal_, 0) << "the program's terminal";
    }

    void TearDown() override {
        if (terminal_ >= 0) {
            close(terminal_);
        }
        ProgramOnTerminal::TearDown();
    }

    // What was typed and read by no one, and would reach the shell: a line not yet ended too,
    // which a canonical terminal counts nowhere, so the input is read byte by byte for a moment.
    std::string left_for_the_shell() const {
        termios mode{};
        EXPECT_EQ(tcgetattr(terminal_, &mode), 0);
        termios unread_bytes_visible = mode;
        byte_by_byte(unread_bytes_visible, 0, 0);
        EXPECT_EQ(tcsetattr(terminal_, TCSANOW, &unread_bytes_visible), 0);
        std::string left;
        char bytes[256];
        for (ssize_t got = 0; (got = read(terminal_, bytes, sizeof bytes)) > 0;) {
            left.append(bytes, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(tcsetattr(terminal_, TCSANOW, &mode), 0);
        return left;
    }

    // While the line is read the terminal is in line input; wine's console takes the terminal's
    // line input for its own, once it has made the terminal raw.
    void wait_for_line_input() const {
        if (under_wine()) {
            wait_for_raw_mode();
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        const auto in_line_input = [](const termios& mode) {
            return (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) &&
                   (mode.c_iflag & (ICRNL | INLCR | IGNCR)) == ICRNL;
        };
        while (!in_line_input(mode_now())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the line is read in another mode than line input";
            std::this_thread::sleep_for(2ms);
        }
    }

    // The key wait's raw mode has no echo and no signal keys, which cbreak modes still have;
    // wine's has signal keys.
    void wait_for_the_key_wait() const {
        wait_for_raw_mode();
        if (under_wine()) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while ((mode_now().c_lflag & (ECHO | ISIG | IEXTEN)) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the key wait is not raw";
            std::this_thread::sleep_for(2ms);
        }
    }

  private:
    int terminal_ = -1;
};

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
    open_terminal_of_program();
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

// A signal that ends the program while it reads the line puts the mode found back first, here a
// cbreak mode without echo.
TEST_F(LineFromTheTerminal, SignalDuringTheLinePutsTheModeFoundBack) {
    SKIP_UNDER_WINE(wine_leaves_icrnl);
    launch how;
    how.starting_mode = cbreak_without_echo;
    start(how);
    wait_for_screen_text(prompt);
    open_terminal_of_program();
    wait_for_line_input();
    type("ci");
    kill(pid_, SIGTERM);
    const exit_status status = wait_for_exit();

    EXPECT_FALSE(status.exited) << "exit status " << status.code;
    EXPECT_EQ(status.signal, SIGTERM);
    expect_mode_as_before();
}

} // namespace
