// The dialogue and its closing keys, on a real pseudo-terminal.
#include "program_on_terminal.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace terminal_testing;

TEST_F(ProgramOnTerminal, ShowsTheSampleDialogueForCiao) {
    const exit_status status = run_with("ciao", "\r");

    EXPECT_EQ(screen_, "Test della funzione assembly di calcolo della lunghezza di una stringa:\r\n"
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
    EXPECT_EQ(status.code, 13);
    expect_mode_as_before();
}

struct line_case {
    const char* name;
    std::string typed;
    std::string text;
    std::string upper;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const line_case& c, std::ostream* out) {
    *out << c.name;
}

const std::string thirty_one = "abcdefghijklmnopqrstuvwxyz01234";

const line_case line_cases[] = {
    {"empty_line", "", "", ""},
    {"thirty_one_bytes", thirty_one, thirty_one, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    {"forty_bytes_cut_to_thirty_one", thirty_one + "567890abc", thirty_one,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    {"per_cent_directives_shown_as_typed", "%s %i %n %%", "%s %i %n %%", "%S %I %N %%"},
    {"accented_letters_unchanged", "perch\xC3\xA9 gi\xC3\xA0", "perch\xC3\xA9 gi\xC3\xA0",
     "PERCH\xC3\xA9 GI\xC3\xA0"},
};

class TypedLine : public ProgramOnTerminal, public testing::WithParamInterface<line_case> {};

TEST_P(TypedLine, IsShownMeasuredCopiedAndUppercased) {
    const line_case& line = GetParam();
    const exit_status status = run_with(line.typed, "\r");

    EXPECT_EQ(screen_, expected_screen(line.typed + "\r\n", line.text,
                                       static_cast<int>(line.text.size()), line.upper));
    EXPECT_EQ(status.code, 13);
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Lines, TypedLine, testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct key_case {
    const char* name;
    std::string bytes;
    int status;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const key_case& c, std::ostream* out) {
    *out << c.name;
}

const key_case key_cases[] = {
    {"enter", "\r", 13},
    {"escape_alone", "\x1B", 27},
    {"lowercase_a", "a", 97},
    {"uppercase_a", "A", 65},
    {"ctrl_c", "\x03", 3},
    {"ctrl_s", "\x13", 19},
    {"ctrl_q", "\x11", 17},
    {"ctrl_z", "\x1A", 26},
    {"ctrl_backslash", "\x1C", 28},
    {"up_arrow", "\x1B[A", 0},
    {"f1", "\x1BOP", 0},
    {"delete", "\x1B[3~", 0},
    {"e_grave", "\xC3\xA8", 232},
    {"euro_sign", "\xE2\x82\xAC", 128},
};

class ClosingKey : public ProgramOnTerminal, public testing::WithParamInterface<key_case> {};

TEST_P(ClosingKey, EndsTheProgramWithItsCode) {
    const exit_status status = run_with("ciao", GetParam().bytes);

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, GetParam().status);
    EXPECT_TRUE(screen_.ends_with("CIAO" + message_6_end)) << "shown after the key: " << screen_;
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingKey, testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramOnTerminal, KeyTypedAheadWithTheLineCounts) {
    start();
    wait_for_screen_text(prompt);
    type("ciao\rx");
    const exit_status status = wait_for_exit();

    EXPECT_EQ(status.code, 'x');
    expect_mode_as_before();
}

TEST_F(ProgramOnTerminal, LineFromAFileKeyFromTheTerminal) {
    start({.input_path = file_holding("ciao\n")});
    wait_for_screen_text(message_6_end);
    wait_for_raw_mode();
    type("a");
    const exit_status status = wait_for_exit();

    EXPECT_EQ(screen_, expected_screen("", "ciao", 4, "CIAO"));
    EXPECT_EQ(status.code, 97);
    expect_mode_as_before();
}

class EndingSignal : public ProgramOnTerminal, public testing::WithParamInterface<int> {};

TEST_P(EndingSignal, DuringTheWaitRestoresTheModeAndEndsByTheSignal) {
    start();
    wait_for_screen_text(prompt);
    type("ciao\r");
    wait_for_screen_text(message_6_end);
    wait_for_raw_mode();
    kill(pid_, GetParam());
    const exit_status status = wait_for_exit();

    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, GetParam());
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ProgramWithoutTerminal, ShowsTheSixMessagesAndEndsWith255) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        char* const arguments[] = {const_cast<char*>(PROGRAM_PATH), nullptr};
        execv(PROGRAM_PATH, arguments);
        _exit(127);
    }
    close(output[1]);
    std::string shown;
    char bytes[4096];
    for (ssize_t got; (got = read(output[0], bytes, sizeof bytes)) > 0;) {
        shown.append(bytes, static_cast<std::size_t>(got));
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    EXPECT_EQ(shown, "Test della funzione assembly di calcolo della lunghezza di una stringa:\n"
                     "Fornisci la stringa:  "
                     "\n\nLa lunghezza della stringa  e': 0"
                     "\n\nLa copia della stringa  e' .\n"
                     "La stringa  in maiuscolo risulta: "
                     "\n\nLa stringa in maiuscolo risulta:  (funzione semplificata)");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
}

} // namespace
