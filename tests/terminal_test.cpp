// The dialogue and its closing keys, on a real pseudo-terminal.
#include "named_cases.h"
#include "program_on_terminal.h"

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using named_cases::PrintTo;

using namespace terminal_testing;
using namespace std::chrono_literals;

// The expected screen is written out in full here instead of being built by expected_screen, so
// this test holds even if that helper is wrong. The line after the prompt is the terminal's echo
// of what was typed, and the terminal's output processing puts a carriage return before every line
// feed.
TEST_F(ProgramOnTerminal, ShowsTheSampleDialogueForCiao) {
    const exit_status status = run_with("ciao", "\r");

    expect_screen("Test della funzione assembly di calcolo della lunghezza di una stringa:\r\n"
                  "Fornisci la stringa:  ciao\r\n"
                  "\r\n"
                  "\r\n"
                  "La lunghezza della stringa ciao e': 4\r\n"
                  "\r\n"
                  "La copia della stringa ciao e' ciao.\r\n"
                  "La stringa ciao in maiuscolo risulta: CIAO\r\n"
                  "\r\n"
                  "La stringa in maiuscolo risulta: CIAO (funzione semplificata)");
    EXPECT_TRUE(status.exited);
    // The exit status is the code of the closing key: run_with sends "\r", which is 13.
    EXPECT_EQ(status.code, 13);
    expect_mode_as_before();
}

struct line_case {
    const char* name;
    // What is sent from the keyboard, and so what the terminal echoes, in full.
    std::string typed;
    // What the program keeps of it, at most 31 bytes. Its size in bytes is the expected length.
    std::string text;
    std::string upper;
    const char* wine_gap; // why wine cannot pass the case, if it cannot
    // Where it differs, the length of the line at the Windows console, which gives it in its
    // input code page: 437 under wine here, one byte for each of è and à.
    int length_in_code_page_437 = 0;
};

// 26 letters and 5 digits. With the nine bytes "567890abc" added it makes the forty-byte case,
// which must be cut back to exactly this.
const std::string thirty_one = "abcdefghijklmnopqrstuvwxyz01234";

// Lengths count bytes, not characters: "perché già" is 10 characters but 12 bytes in UTF-8, since
// é and à take two each, and "caffè città" is 11 and 13. Upper case changes a to z alone, so the
// accented bytes stay. The per cent case would fail if a message used the line as its format
// string.
const line_case line_cases[] = {
    {"empty_line", "", "", "", nullptr},
    {"thirty_one_bytes", thirty_one, thirty_one, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", nullptr},
    {"forty_bytes_cut_to_thirty_one", thirty_one + "567890abc", thirty_one,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", nullptr},
    {"per_cent_directives_shown_as_typed", "%s %i %n %%", "%s %i %n %%", "%S %I %N %%", nullptr},
    {"accented_letters_unchanged", "perch\xC3\xA9 gi\xC3\xA0", "perch\xC3\xA9 gi\xC3\xA0",
     "PERCH\xC3\xA9 GI\xC3\xA0", nullptr, 10},
    {"accented_letters_shown_as_typed", "caff\xC3\xA8 citt\xC3\xA0", "caff\xC3\xA8 citt\xC3\xA0",
     "CAFF\xC3\xA8 CITT\xC3\xA0", nullptr, 11},
};

class TypedLine : public ProgramOnTerminal, public testing::WithParamInterface<line_case> {};

TEST_P(TypedLine, IsShownMeasuredCopiedAndUppercased) {
    const line_case& line = GetParam();
    if (line.wine_gap != nullptr) {
        SKIP_UNDER_WINE(line.wine_gap);
    }
    const exit_status status = run_with(line.typed, "\r");

    // Under wine the screen is compared as it is drawn: the line's bytes in code page 437 shown
    // as the characters typed.
    const int length = under_wine() && line.length_in_code_page_437 != 0
                           ? line.length_in_code_page_437
                           : static_cast<int>(line.text.size());
    // The echo and the text are passed apart because they differ when the line is cut: forty typed
    // bytes stand after the prompt, while the messages show the 31 kept.
    expect_screen(expected_screen(line.typed + "\r\n", line.text, length, line.upper));
    EXPECT_EQ(status.code, 13);
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Lines, TypedLine, testing::ValuesIn(line_cases), named_cases::case_name);

struct key_case {
    const char* name;
    std::string bytes;
    int status;
    int status_under_wine; // a character's byte in code page 437, wine's input code page here
    const char* wine_gap;  // why wine cannot pass the case, if it cannot
};

// A key that gives a character ends the program with one byte: è is U+00E8, so 232, and the euro
// sign, which has no such byte, gives 128, its place in Windows-1252. A key that sends an escape
// sequence, such as an arrow or F1, gives 0 however long the sequence is. In code page 437 è is
// 0x8A, hence 138 under wine.
const key_case key_cases[] = {
    {"enter", "\r", 13, 13, nullptr},
    {"escape_alone", "\x1B", 27, 27, nullptr},
    {"lowercase_a", "a", 97, 97, nullptr},
    {"uppercase_a", "A", 65, 65, nullptr},
    {"ctrl_c", "\x03", 3, 3, "wine 8 leaves signal keys on: Ctrl+C is an event, never a key"},
    {"ctrl_s", "\x13", 19, 19, nullptr},
    {"ctrl_q", "\x11", 17, 17, nullptr},
    {"ctrl_z", "\x1A", 26, 26, "wine 8 leaves signal keys on: Ctrl+Z stops it"},
    {"ctrl_backslash", "\x1C", 28, 28, "wine 8 leaves signal keys on: Ctrl+\\ quits it"},
    {"up_arrow", "\x1B[A", 0, 0, nullptr},
    {"shift_up_arrow", "\x1B[1;2A", 0, 0, nullptr},
    {"f1", "\x1BOP", 0, 0, nullptr},
    {"delete", "\x1B[3~", 0, 0, nullptr},
    {"home_vt220", "\x1B[1~", 0, 0, "wine 8 maps ESC [ 1 ~ to no key"},
    {"end_vt220", "\x1B[4~", 0, 0, "wine 8 maps ESC [ 4 ~ to no key"},
    {"e_grave", "\xC3\xA8", 232, 138, nullptr},
    {"euro_sign", "\xE2\x82\xAC", 128, 128, nullptr},
};

class ClosingKey : public ProgramOnTerminal, public testing::WithParamInterface<key_case> {};

// A sanity bound, far above the window after a lone Escape: that wait must end by itself.
constexpr auto escape_taken_within = 1s;

TEST_P(ClosingKey, EndsTheProgramWithItsCode) {
    const key_case& key = GetParam();
    if (key.wine_gap != nullptr) {
        SKIP_UNDER_WINE(key.wine_gap);
    }
    start();
    // The key must not be typed before the wait has begun: in line input Ctrl+C would still be a
    // signal and Ctrl+S would still stop the output.
    type_line_and_reach_the_wait("ciao");
    const auto typed_at = std::chrono::steady_clock::now();
    type(key.bytes);
    const exit_status status = wait_for_exit();

    // A lone Escape is also the first byte of the arrow and function keys, so the program has to
    // wait a little to tell them apart. The other keys have no such wait to bound.
    if (key.bytes == "\x1B") {
        EXPECT_LT(std::chrono::steady_clock::now() - typed_at, escape_taken_within);
    }
    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, under_wine() ? key.status_under_wine : key.status);
    // Nothing may follow the last message, so a key that was echoed fails here.
    EXPECT_TRUE(screen().ends_with("CIAO" + message_6_end)) << "shown after the key: " << screen();
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingKey, testing::ValuesIn(key_cases), named_cases::case_name);

// Flags that would change or swallow key bytes, set before the run, and a seven-bit framing
// with parity, which raw mode leaves as it is (Linux's pseudo-terminals keep eight bits without
// parity whatever is asked; the mode read back is what the run is compared with).
void hostile_mode(termios& mode) {
    // Left on, ISTRIP would turn 0xE8 into 0x68, IGNCR would drop the carriage return, and INLCR
    // would turn a line feed, 10, into 13.
    mode.c_iflag |= ISTRIP | IGNCR | INLCR | IXOFF | PARMRK | BRKINT;
    // IEXTEN is what lets the terminal take Ctrl+V and Ctrl+O for itself instead of passing them
    // on.
    mode.c_lflag |= ECHONL | IEXTEN;
    // The character size is a field of several bits, so it is cleared first: CS7 set over CS8
    // would leave CS8 on Linux.
    mode.c_cflag = (mode.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB;
}

struct raw_byte_case {
    const char* name;
    std::string bytes;
    int status;
};

// A single 0xE8 is not a whole UTF-8 character, and the program is still expected to give it back
// as it came, 232.
const raw_byte_case raw_byte_cases[] = {
    {"byte_e8_all_eight_bits", "\xE8", 0xE8},
    {"carriage_return", "\r", 13},
    {"line_feed", "\n", 10},
    {"ctrl_v_literal_next", "\x16", 22},
    {"ctrl_o_discard", "\x0F", 15},
    {"ctrl_s_stop", "\x13", 19},
};

class KeyFromAHostileMode : public ProgramOnTerminal,
                            public testing::WithParamInterface<raw_byte_case> {};

TEST_P(KeyFromAHostileMode, ArrivesAsItsCodeAndTheModeIsPutBack) {
    SKIP_UNDER_WINE("with standard input redirected, wine reads no key from the terminal");
    launch how;
    how.input_path = file_holding("ciao\n");
    how.starting_mode = hostile_mode;
    start(how);
    wait_for_screen_text(message_6_end);
    // The last message alone does not show that the mode has changed; a key sent before raw mode
    // would still pass through the flags set above.
    wait_for_raw_mode();
    // Compared while the program waits, because after the end a framing changed and then put back
    // would not show.
    EXPECT_EQ(mode_now().c_cflag, mode_before().c_cflag) << "the line's framing was changed";
    type(GetParam().bytes);
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, GetParam().status);
    EXPECT_TRUE(screen().ends_with(message_6_end)) << "shown after the key: " << screen();
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyFromAHostileMode, testing::ValuesIn(raw_byte_cases),
                         named_cases::case_name);

// The x is sent together with the line, before the key wait exists. A change to raw mode that
// discarded pending input would lose it, and the program would go on waiting.
TEST_F(ProgramOnTerminal, KeyTypedAheadWithTheLineCounts) {
    start();
    type_at_prompt("ciao\rx");
    const exit_status status = wait_for_exit();

    EXPECT_EQ(status.code, 'x');
    expect_mode_as_before();
}

TEST_F(ProgramOnTerminal, LineFromAFileKeyFromTheTerminal) {
    SKIP_UNDER_WINE("with standard input redirected, wine reads no key from the terminal");
    start({.input_path = file_holding("ciao\n")});
    wait_for_screen_text(message_6_end);
    wait_for_raw_mode();
    type("a");
    const exit_status status = wait_for_exit();

    // The echo is empty because the line comes from the file, so the first message follows
    // straight after the prompt.
    expect_screen(expected_screen("", "ciao", 4, "CIAO"));
    EXPECT_EQ(status.code, 97);
    expect_mode_as_before();
}

TEST(ProgramWithoutTerminal, ShowsTheSixMessagesAndEndsWith255) {
    // The command is prepared before the fork, which leaves the child nothing but system calls to
    // make before it becomes the program.
    std::vector<std::string> command = program_command();
    const std::vector<char*> arguments = exec_arguments(command);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A new session has no controlling terminal, so the program cannot reach the test's own
        // terminal by opening /dev/tty.
        setsid();
        const int nothing = open("/dev/null", O_RDONLY);
        // Reading from here meets the end of file at once, which gives the empty line of length 0
        // expected below.
        dup2(nothing, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // Errors share the pipe, so an unexpected complaint makes the comparison fail.
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        execv(arguments[0], arguments.data());
        // Reached when execv fails. _exit leaves the test's copied buffers and exit handlers
        // alone, and 127 fails the check for 255.
        _exit(127);
    }
    // While the test held a writing end of its own, the read below would never see the end of the
    // output.
    close(output[1]);
    std::string shown;
    char bytes[4096];
    // The pipe is emptied before waitpid: a program blocked on a full pipe would never end.
    for (ssize_t got; (got = read(output[0], bytes, sizeof bytes)) > 0;) {
        shown.append(bytes, static_cast<std::size_t>(got));
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    std::string expected =
        "Test della funzione assembly di calcolo della lunghezza di una stringa:\n"
        "Fornisci la stringa:  "
        "\n\nLa lunghezza della stringa  e': 0"
        "\n\nLa copia della stringa  e' .\n"
        "La stringa  in maiuscolo risulta: "
        "\n\nLa stringa in maiuscolo risulta:  (funzione semplificata)";
    if (under_wine()) {
        // Standard output in text mode: every line feed goes out as CR LF.
        for (std::size_t at = expected.find('\n'); at != std::string::npos;
             at = expected.find('\n', at + 2)) {
            // The insertion moves the line feed to at + 1, so the search resumes at at + 2. For
            // two line feeds at 5 and 6, the first pair becomes 5 and 6 and the second is found at
            // 7.
            expected.insert(at, 1, '\r');
        }
    }
    EXPECT_EQ(shown, expected);
    // An exit status has a meaning only when the program exited by itself, so a death by signal
    // stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
}

} // namespace
