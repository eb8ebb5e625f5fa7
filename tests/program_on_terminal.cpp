/*
 * Runs the program under test on a pseudo-terminal, where a test types at it and judges what comes
 * back. start opens the terminal, sets and records its mode, then forks; the child rearranges its
 * descriptors and executes the command chosen from the environment. The test works through the
 * master side: the waiting methods poll the screen or the mode until patience runs out, and the
 * bytes read gather in screen_. wait_for_exit collects the exit status and sets waited_, which
 * tells TearDown that the program needs no more killing.
 */
#include "program_on_terminal.h"

#include "screen.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Where openpty is declared.
#if defined(__APPLE__) || defined(__NetBSD__) || defined(__OpenBSD__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif

namespace terminal_testing {

namespace {

using namespace std::chrono_literals;
using steady_clock = std::chrono::steady_clock;

// Child-side setup between fork and exec: only async-signal-safe calls. The program keeps no
// descriptor of the test's: a master side left open in it would hide a hang-up.
void become_program_on(char* const* arguments, int master, int terminal, int input,
                       launch::output_kind output, bool hangup_ignored) {
    close(master);
    // TIOCSCTTY needs a session leader that has no controlling terminal yet, so setsid comes
    // first. Without the pair, neither SIGHUP nor the signal keys of this terminal would reach the
    // program.
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(input >= 0 ? input : terminal, STDIN_FILENO);
    switch (output) {
    case launch::output_kind::terminal:
        dup2(terminal, STDOUT_FILENO);
        break;
    case launch::output_kind::closed:
        close(STDOUT_FILENO);
        break;
    case launch::output_kind::full:
        // Each write to /dev/full fails with ENOSPC, as on a full disk.
        static_cast<void>(dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO));
        break;
    }
    dup2(terminal, STDERR_FILENO);
    // Closed only after the last dup2 that copies from it.
    close(terminal);
    if (input >= 0) {
        close(input);
    }
    // An ignored signal stays ignored across exec, whereas a handler would be reset, so the
    // program starts as it would under nohup.
    if (hangup_ignored) {
        static_cast<void>(signal(SIGHUP, SIG_IGN));
    }
    exec_without_core(arguments);
}

// An unset variable and an empty one look the same to callers, which can dereference the result
// without a null test.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// execv takes a path: a bare command name is looked up in PATH, as a shell would.
std::string path_of(const std::string& command) {
    if (command.find('/') != std::string::npos) {
        return command;
    }
    std::istringstream folders(environment("PATH"));
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry in PATH means the current folder: for "tool" and a PATH of ":/bin" the
        // candidates are "./tool" and "/bin/tool".
        std::string candidate = (folder.empty() ? "." : folder) + "/" + command;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return command;
}

} // namespace

// The zero limit is inherited through exec, so it holds for the program too. execv returns only on
// failure; 127 is then the status a shell gives for a command not found, and _exit skips the exit
// handlers and stdio buffers that fork copied from the test.
void exec_without_core(char* const* arguments) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    execv(arguments[0], arguments);
    _exit(127);
}

std::vector<std::string> program_command() {
    // Wine is asked about first, so it wins where both variables are set; under_emulator keeps the
    // same precedence.
    if (under_wine()) {
        return {WINE_RUN, environment("PROGRAM_UNDER_WINE")};
    }
    if (*environment("PROGRAM_UNDER_EMULATOR") != '\0') {
        std::vector<std::string> command;
        std::istringstream words(environment("PROGRAM_EMULATOR"));
        for (std::string word; words >> word;) {
            // Only the first word is a command to look up, and the vector is empty just while that
            // word is handled. Words are split at blanks, so no argument can contain one.
            command.push_back(command.empty() ? path_of(word) : word);
        }
        command.emplace_back(environment("PROGRAM_UNDER_EMULATOR"));
        return command;
    }
    return {PROGRAM_PATH};
}

// The extra element stays null and ends the list. As the pointers lead into the strings' own
// storage, the command must stay alive and unchanged until exec.
std::vector<char*> exec_arguments(std::vector<std::string>& command) {
    std::vector<char*> arguments(command.size() + 1, nullptr);
    std::transform(command.begin(), command.end(), arguments.begin(),
                   [](std::string& word) { return word.data(); });
    return arguments;
}

bool under_wine() {
    return *environment("PROGRAM_UNDER_WINE") != '\0';
}

bool under_emulator() {
    return !under_wine() && *environment("PROGRAM_UNDER_EMULATOR") != '\0' &&
           *environment("PROGRAM_EMULATOR") != '\0';
}

// The echo is separate from the text because a terminal may show a typed byte otherwise than the
// program reads it. The text stands four times and the uppercase form twice, so a string altered
// between two uses shows up as a mismatch.
std::string expected_screen(const std::string& echo, const std::string& text, int length,
                            const std::string& upper) {
    return message_1 + prompt + echo + "\r\n\r\nLa lunghezza della stringa " + text +
           " e': " + std::to_string(length) + "\r\n\r\nLa copia della stringa " + text + " e' " +
           text + ".\r\nLa stringa " + text + " in maiuscolo risulta: " + upper +
           "\r\n\r\nLa stringa in maiuscolo risulta: " + upper + message_6_end;
}

void ProgramOnTerminal::TearDown() {
    // After a successful wait the process id may belong to another process, hence the test of
    // waited_. With a shell in between, the program is the shell's child, so it can be killed from
    // here but not waited for.
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        if (shell_ < 0) {
            waitpid(pid_, nullptr, 0);
        }
    }
    if (shell_ > 0) {
        kill(shell_, SIGKILL);
        waitpid(shell_, nullptr, 0);
    }
    // A descriptor of -1 is not open; hang_up leaves master_ so, which avoids closing it twice.
    for (int descriptor : {master_, slave_, input_, orders_, replies_}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    for (const std::string& path : files_) {
        unlink(path.c_str());
    }
}

void ProgramOnTerminal::open_terminal() {
    const winsize size{terminal_rows, terminal_columns, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
}

void ProgramOnTerminal::start(const launch& how) {
    // A fatal assertion returns only from the function it stands in; the macro makes start return
    // as well.
    ASSERT_NO_FATAL_FAILURE(open_terminal());
    if (how.starting_mode != nullptr) {
        termios mode{};
        ASSERT_EQ(tcgetattr(slave_, &mode), 0);
        how.starting_mode(mode);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
    }
    // The mode as the terminal took it, against which the mode afterwards is compared.
    ASSERT_EQ(tcgetattr(master_, &mode_before_), 0);
    // Typed once the mode is in place, because the terminal applies echo and carriage return
    // translation as bytes arrive.
    if (!how.typed_before_start.empty()) {
        type(how.typed_before_start);
    }
    if (!how.input_path.empty()) {
        input_ = open(how.input_path.c_str(), how.input_flags);
        ASSERT_GE(input_, 0) << how.input_path;
    } else if (how.input_non_blocking) {
        // A duplicate of slave_ would share its status flags, and O_NONBLOCK would then affect the
        // test's reads too; opening by path gives separate flags. O_NOCTTY keeps the terminal from
        // becoming the test's own controlling terminal.
        char terminal_path[256]{};
        ASSERT_EQ(ttyname_r(slave_, terminal_path, sizeof terminal_path), 0);
        input_ = open(terminal_path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(input_, 0) << "the terminal opened anew";
    }
    // Built before fork, since these calls allocate memory and the child may make only
    // async-signal-safe calls.
    std::vector<std::string> command = program_command();
    const std::vector<char*> arguments = exec_arguments(command);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
        become_program_on(arguments.data(), master_, slave_, input_, how.output,
                          how.hangup_ignored);
    }
}

std::string ProgramOnTerminal::file_holding(const std::string& contents) {
    // mkstemp writes the chosen name over the six X's, so this has to be a writable array.
    char path[] = "/tmp/typed-line-XXXXXX";
    const int file = mkstemp(path);
    EXPECT_GE(file, 0);
    EXPECT_EQ(write(file, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(file);
    files_.emplace_back(path);
    return path;
}

std::string ProgramOnTerminal::screen() const {
    return under_wine() ? screen_text(screen_) : screen_;
}

// Under wine both sides pass through screen_text, so whatever rendering drops is dropped from
// both.
void ProgramOnTerminal::expect_screen(const std::string& expected) const {
    if (under_wine()) {
        EXPECT_EQ(screen_text(screen_), screen_text(expected));
    } else {
        EXPECT_EQ(screen_, expected);
    }
}

void ProgramOnTerminal::wait_for_screen_text(const std::string& text) {
    const auto deadline = steady_clock::now() + patience;
    // A long line wraps at the terminal's width, and the text may stand across the break.
    const auto unwrapped = [this] {
        std::string lines = screen();
        std::erase(lines, '\r');
        std::erase(lines, '\n');
        return lines;
    };
    // A rendered screen shows no blanks at the end of a line, where the text may stand.
    const std::string shown = under_wine() ? text.substr(0, text.find_last_not_of(' ') + 1) : text;
    // Under wine the prompt is sought as "Fornisci la stringa:", without its two final blanks. The
    // search comes before the first read, so text gathered earlier ends the wait at once.
    while (unwrapped().find(shown) == std::string::npos) {
        ASSERT_LT(steady_clock::now(), deadline)
            << "never shown: " << text << "\nscreen: " << screen();
        read_screen(50ms);
    }
}

// Takes at most one chunk of 4096 bytes, so callers loop. A timeout, end of file or failed read
// leaves screen_ as it was, and after hang_up the call returns without waiting.
void ProgramOnTerminal::read_screen(std::chrono::milliseconds timeout) {
    if (master_ < 0) {
        return;
    }
    pollfd request{master_, POLLIN, 0};
    if (poll(&request, 1, static_cast<int>(timeout.count())) > 0) {
        char bytes[4096];
        const ssize_t got = read(master_, bytes, sizeof bytes);
        if (got > 0) {
            screen_.append(bytes, static_cast<std::size_t>(got));
        }
    }
}

void ProgramOnTerminal::wait_for_raw_mode() const {
    const auto deadline = steady_clock::now() + patience;
    termios mode{};
    // Only ICANON is tested, so a cbreak mode passes too; wait_for_the_key_wait goes on to the
    // other flags.
    while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0) {
        ASSERT_LT(steady_clock::now(), deadline) << "the keyboard never went raw";
        std::this_thread::sleep_for(2ms);
    }
}

void ProgramOnTerminal::wait_for_line_input() const {
    if (under_wine()) {
        wait_for_raw_mode();
        return;
    }
    const auto deadline = steady_clock::now() + patience;
    const auto in_line_input = [](const termios& mode) {
        // Both ICANON and ECHO must be on, and of the three input flags ICRNL alone: Enter's
        // carriage return then reaches the reader as a line feed and ends the line, where IGNCR
        // would drop it.
        return (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) &&
               (mode.c_iflag & (ICRNL | INLCR | IGNCR)) == ICRNL;
    };
    while (!in_line_input(mode_now())) {
        ASSERT_LT(steady_clock::now(), deadline)
            << "the line is read in another mode than line input";
        std::this_thread::sleep_for(2ms);
    }
}

void ProgramOnTerminal::wait_for_the_key_wait() const {
    wait_for_raw_mode();
    if (under_wine()) {
        return;
    }
    const auto deadline = steady_clock::now() + patience;
    while ((mode_now().c_lflag & (ECHO | ISIG | IEXTEN)) != 0) {
        ASSERT_LT(steady_clock::now(), deadline) << "the key wait is not raw";
        std::this_thread::sleep_for(2ms);
    }
}

// Read on the terminal's own side, which the test holds open; no read there waits, with VMIN
// and VTIME 0.
std::string ProgramOnTerminal::left_for_the_shell() const {
    termios mode{};
    EXPECT_EQ(tcgetattr(slave_, &mode), 0);
    termios unread_bytes_visible = mode;
    unread_bytes_visible.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    unread_bytes_visible.c_cc[VMIN] = 0;
    unread_bytes_visible.c_cc[VTIME] = 0;
    // TCSANOW keeps the pending input, which TCSAFLUSH would discard.
    EXPECT_EQ(tcsetattr(slave_, TCSANOW, &unread_bytes_visible), 0);
    std::string left;
    char bytes[256];
    for (ssize_t got = 0; (got = read(slave_, bytes, sizeof bytes)) > 0;) {
        left.append(bytes, static_cast<std::size_t>(got));
    }
    // The mode is put back so that a later mode comparison still sees the program's own. The bytes
    // are consumed, so a second call does not return them again.
    EXPECT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
    return left;
}

// The bytes pass through the terminal's input processing: with ISIG on, a Ctrl-C byte becomes a
// signal instead of input.
void ProgramOnTerminal::type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void ProgramOnTerminal::hang_up() {
    close(master_);
    master_ = -1;
}

exit_status ProgramOnTerminal::wait_for_exit() {
    const auto deadline = steady_clock::now() + patience;
    int status = 0;
    if (shell_ > 0) {
        // A job is the shell's child, so the shell waits for it and passes the status on. A stop
        // is not an end: the job is reported, killed and waited for again.
        status = order_to_shell(shell_order::wait_until_ended);
        if (WIFSTOPPED(status)) {
            read_screen(50ms);
            ADD_FAILURE() << "stopped by signal " << WSTOPSIG(status)
                          << " instead of ending; screen: " << screen();
            kill(pid_, SIGKILL);
            status = order_to_shell(shell_order::wait_until_ended);
        }
    }
    // waitpid gives 0 while the program runs. The screen is read between tries, since a program
    // blocked on a full terminal buffer would never end.
    while (shell_ < 0 && waitpid(pid_, &status, WNOHANG) == 0) {
        if (steady_clock::now() > deadline) {
            ADD_FAILURE() << "the program did not end; screen: " << screen();
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        read_screen(5ms);
    }
    waited_ = true;
    // Output written just before the end may still be in the terminal, and is collected here
    // without waiting.
    read_screen(0ms);
    read_screen(0ms);
    // Exit code 3 gives {true, 3, 0}; death by SIGKILL gives {false, -1, 9}.
    if (WIFEXITED(status)) {
        return {true, WEXITSTATUS(status), 0};
    }
    return {false, -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

termios ProgramOnTerminal::mode_now() const {
    termios now{};
    EXPECT_EQ(tcgetattr(master_, &now), 0);
    return now;
}

// Each field has its own expectation, so a failure names the flags that differ. Line speeds are
// not compared.
void ProgramOnTerminal::expect_mode(const termios& expected) {
    const termios now = mode_now();
    EXPECT_EQ(now.c_iflag, expected.c_iflag);
    EXPECT_EQ(now.c_oflag, expected.c_oflag);
    EXPECT_EQ(now.c_cflag, expected.c_cflag);
    EXPECT_EQ(now.c_lflag, expected.c_lflag);
    for (std::size_t index = 0; index < NCCS; ++index) {
        EXPECT_EQ(now.c_cc[index], expected.c_cc[index]) << "control character " << index;
    }
}

void ProgramOnTerminal::expect_mode_as_before() {
    expect_mode(mode_before_);
}

void ProgramOnTerminal::type_at_prompt(const std::string& bytes) {
    // The prompt has to be on the screen first, or the echo would land before it and not where
    // expected_screen puts it.
    wait_for_screen_text(prompt);
    if (under_wine()) {
        wait_for_raw_mode();
    }
    type(bytes);
}

void ProgramOnTerminal::type_line_and_reach_the_wait(const std::string& line) {
    // Enter sends a carriage return, not a line feed.
    type_at_prompt(line + "\r");
    wait_for_screen_text(message_6_end);
    wait_for_raw_mode();
}

exit_status ProgramOnTerminal::run_with(const std::string& line, const std::string& key) {
    start();
    type_line_and_reach_the_wait(line);
    type(key);
    return wait_for_exit();
}

} // namespace terminal_testing
