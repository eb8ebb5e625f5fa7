// The program as a user meets it: started on a real pseudo-terminal, typed at, and judged by the
// exact bytes on the screen, its exit status and the terminal's mode once it has ended.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using steady_clock = std::chrono::steady_clock;

constexpr auto patience = 10s;

const std::string message_1 =
    "Test della funzione assembly di calcolo della lunghezza di una stringa:\r\n";
const std::string prompt = "Fornisci la stringa:  ";
const std::string message_6_end = " (funzione semplificata)";

// What the terminal shows from the program's first byte to its last, for a line that the terminal
// echoed as `echo`, read as `text`, `length` bytes long, uppercase as `upper`.
std::string expected_screen(const std::string& echo, const std::string& text, int length,
                            const std::string& upper) {
    return message_1 + prompt + echo + "\r\n\r\nLa lunghezza della stringa " + text +
           " e': " + std::to_string(length) + "\r\n\r\nLa copia della stringa " + text + " e' " +
           text + ".\r\nLa stringa " + text + " in maiuscolo risulta: " + upper +
           "\r\n\r\nLa stringa in maiuscolo risulta: " + upper + message_6_end;
}

struct exit_status {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Child-side setup between fork and exec: only async-signal-safe calls.
void become_program_on(int terminal, int input) {
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(input >= 0 ? input : terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    dup2(terminal, STDERR_FILENO);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    char* const arguments[] = {const_cast<char*>(PROGRAM_PATH), nullptr};
    execv(PROGRAM_PATH, arguments);
    _exit(127);
}

class ProgramOnTerminal : public testing::Test {
  protected:
    void TearDown() override {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int descriptor : {master_, slave_, input_}) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
    }

    // Starts the program on a new terminal in its default cooked mode; standard input is the
    // terminal unless `input` names a file. The test keeps the terminal's slave side open, so
    // the terminal and its mode outlive the program.
    void start(const char* input_path = nullptr) {
        const winsize size{24, 80, 0, 0};
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ASSERT_EQ(tcgetattr(master_, &mode_before_), 0);
        if (input_path != nullptr) {
            input_ = open(input_path, O_RDONLY);
            ASSERT_GE(input_, 0);
        }
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            become_program_on(slave_, input_);
        }
    }

    // Reads what the program writes until the screen holds `text`.
    void wait_for_screen_text(const std::string& text) {
        const auto deadline = steady_clock::now() + patience;
        while (screen_.find(text) == std::string::npos) {
            ASSERT_LT(steady_clock::now(), deadline)
                << "never shown: " << text << "\nscreen: " << screen_;
            read_screen(50ms);
        }
    }

    void read_screen(std::chrono::milliseconds timeout) {
        pollfd request{master_, POLLIN, 0};
        if (poll(&request, 1, static_cast<int>(timeout.count())) > 0) {
            char bytes[4096];
            const ssize_t got = read(master_, bytes, sizeof bytes);
            if (got > 0) {
                screen_.append(bytes, static_cast<std::size_t>(got));
            }
        }
    }

    // The keyboard is raw once canonical mode is off; a key sent before would be echoed.
    void wait_for_raw_mode() {
        const auto deadline = steady_clock::now() + patience;
        termios mode{};
        while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0) {
            ASSERT_LT(steady_clock::now(), deadline) << "the keyboard never went raw";
            std::this_thread::sleep_for(2ms);
        }
    }

    void type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    exit_status wait_for_exit() {
        const auto deadline = steady_clock::now() + patience;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (steady_clock::now() > deadline) {
                ADD_FAILURE() << "the program did not end; screen: " << screen_;
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            read_screen(5ms);
        }
        waited_ = true;
        read_screen(0ms);
        read_screen(0ms);
        if (WIFEXITED(status)) {
            return {true, WEXITSTATUS(status), 0};
        }
        return {false, -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
    }

    void expect_mode_as_before() {
        termios after{};
        ASSERT_EQ(tcgetattr(master_, &after), 0);
        EXPECT_EQ(after.c_iflag, mode_before_.c_iflag);
        EXPECT_EQ(after.c_oflag, mode_before_.c_oflag);
        EXPECT_EQ(after.c_cflag, mode_before_.c_cflag);
        EXPECT_EQ(after.c_lflag, mode_before_.c_lflag);
        for (std::size_t index = 0; index < NCCS; ++index) {
            EXPECT_EQ(after.c_cc[index], mode_before_.c_cc[index]) << "control character " << index;
        }
    }

    // Types a line at the prompt, then a key once the program waits for it.
    exit_status run_with(const std::string& line, const std::string& key) {
        start();
        wait_for_screen_text(prompt);
        type(line + "\r");
        wait_for_screen_text(message_6_end);
        wait_for_raw_mode();
        type(key);
        return wait_for_exit();
    }

    int master_ = -1;
    int slave_ = -1;
    int input_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
    termios mode_before_{};
    std::string screen_;
};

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
    char path[] = "/tmp/typed-line-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "ciao\n", 5), 5);
    close(file);

    start(path);
    unlink(path);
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
