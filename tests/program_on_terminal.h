// The built program as a user meets it: started on a real pseudo-terminal, typed at, and judged
// by the exact bytes on the screen, its exit status and the terminal's mode once it has ended.
#pragma once

#include "job_control_shell.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace terminal_testing {

inline const std::string message_1 =
    "Test della funzione assembly di calcolo della lunghezza di una stringa:\r\n";
inline const std::string prompt = "Fornisci la stringa:  ";
inline const std::string message_6_end = " (funzione semplificata)";

// What the terminal shows from the program's first byte to its last, for a line that the terminal
// echoed as `echo`, read as `text`, `length` bytes long, uppercase as `upper`.
std::string expected_screen(const std::string& echo, const std::string& text, int length,
                            const std::string& upper);

// The command that starts the program: the one built here; where the environment variable
// PROGRAM_UNDER_WINE names a Windows build of it, that build under wine; where
// PROGRAM_UNDER_EMULATOR names a build for another processor, that build run by the command in
// PROGRAM_EMULATOR (words separated by spaces, such as "qemu-aarch64 -L /usr/aarch64-linux-gnu"),
// or as it is where PROGRAM_EMULATOR is empty (a 32-bit x86 build on an x86-64 kernel).
std::vector<std::string> program_command();

// The words of `command` as execv takes them, ended by a null pointer; they point into `command`.
std::vector<char*> exec_arguments(std::vector<std::string>& command);

// The last step between fork and exec: a program that crashes leaves no core file behind.
[[noreturn]] void exec_without_core(char* const* arguments);

// How long a test waits for the program before it fails.
inline constexpr std::chrono::seconds patience{10};

// Whether the program is a Windows build run under wine, whose console differs from a terminal
// in the ways the tests note where they allow for it.
bool under_wine();

// Skips a test that wine cannot pass, for a reason of wine's own.
#define SKIP_UNDER_WINE(reason)                                                                    \
    if (under_wine())                                                                              \
    GTEST_SKIP() << "a gap of wine, not of the program: " << (reason)

// Whether the program is a build for another processor, run under an emulator (not one that
// runs here as it is).
bool under_emulator();

// Skips a test that the emulator cannot pass, for a reason of the emulator's own.
#define SKIP_UNDER_EMULATOR(reason)                                                                \
    if (under_emulator())                                                                          \
    GTEST_SKIP() << "a gap of the emulator, not of the program: " << (reason)

struct exit_status {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Sets the terminal's mode before the program starts.
using mode_change = void (*)(termios& mode);

// Where the program's standard streams lead, and what it inherits, when it starts.
struct launch {
    std::string input_path; // empty: standard input is the terminal
    int input_flags = O_RDONLY;
    enum class output_kind { terminal, closed, full } output = output_kind::terminal;
    bool hangup_ignored = false;
    // Standard input is the terminal, opened anew with O_NONBLOCK, as another program may leave
    // it; input_path is then left empty.
    bool input_non_blocking = false;
    mode_change starting_mode = nullptr;
    // Typed before the program starts, in the starting mode, as while `stty raw; sleep 1;
    // program` sleeps.
    std::string typed_before_start{};
};

class ProgramOnTerminal : public testing::Test {
  protected:
    void TearDown() override;

    // Starts the program on a new terminal in its default cooked mode. The test keeps the
    // terminal's slave side open, so the terminal and its mode outlive the program.
    void start(const launch& how = {});

    // Starts the program as a shell starts a job, the terminal in starting_mode (null: as it
    // is): in a process group of its own, given the terminal, under a small parent in the same
    // session that stands for the shell and does its job control on the orders below
    // (job_control_shell.h). pid_ is the program's.
    void start_as_job(mode_change starting_mode = nullptr);

    // Waits until the job has stopped and gives the signal that stopped it, 0 if it ended.
    int wait_until_job_stops();

    // The shell makes its own process group the terminal's foreground again.
    void take_terminal_back();

    // The shell sets the terminal's mode, as it puts its own back once a job has stopped.
    void set_mode_as_shell(const termios& mode);

    // The shell continues the job, giving it the terminal first (fg) or not (bg); as a shell,
    // it sends SIGCONT only to a job that is stopped.
    void continue_job(bool in_foreground);

    // The shell's `kill`: SIGTERM to the job, and SIGCONT after it to a stopped one.
    void terminate_job();

    // A file holding `contents`, removed when the test ends.
    std::string file_holding(const std::string& contents);

    // Under wine, what the screen shows; elsewhere every byte the program wrote, exactly.
    std::string screen() const;

    // The screen is exactly what `expected` would show.
    void expect_screen(const std::string& expected) const;

    // Reads what the program writes until the screen holds `text`, which has no line break.
    void wait_for_screen_text(const std::string& text);

    // The keyboard is raw once canonical mode is off; a key sent before would be echoed.
    void wait_for_raw_mode() const;

    // While the line is read the terminal is in line input; wine's console takes the terminal's
    // line input for its own, once it has made the terminal raw.
    void wait_for_line_input() const;

    // The key wait's raw mode has no echo and no signal keys, which cbreak modes still have;
    // wine's has signal keys.
    void wait_for_the_key_wait() const;

    // What was typed and read by no one, and would reach the shell: a line not yet ended too,
    // which a canonical terminal counts nowhere, so the input is read byte by byte for a moment.
    std::string left_for_the_shell() const;

    void type(const std::string& bytes) const;

    // Closes the terminal's master side, as a terminal window closed by its user.
    void hang_up();

    exit_status wait_for_exit();

    // The terminal's mode is exactly `expected`, flags and control characters.
    void expect_mode(const termios& expected);

    // The terminal's mode is exactly the one it had when the program started.
    void expect_mode_as_before();

    // The terminal's mode at this moment.
    termios mode_now() const;

    const termios& mode_before() const {
        return mode_before_;
    }

    // Types at the prompt. Under wine the terminal's line input belongs to wine's console, which
    // takes it only once it has made the terminal raw.
    void type_at_prompt(const std::string& bytes);

    // Types a line at the prompt and reads on until the program waits, raw, for the key.
    void type_line_and_reach_the_wait(const std::string& line);

    // Types a line at the prompt, then a key once the program waits for it.
    exit_status run_with(const std::string& line, const std::string& key);

    pid_t pid_ = -1;

  private:
    void open_terminal();
    void read_screen(std::chrono::milliseconds timeout);
    int order_to_shell(shell_order order, const termios& mode = {});

    int master_ = -1;
    int slave_ = -1;
    int input_ = -1;
    pid_t shell_ = -1;
    int orders_ = -1;
    int replies_ = -1;
    bool waited_ = false;
    termios mode_before_{};
    std::string screen_;
    std::vector<std::string> files_;
};

} // namespace terminal_testing
