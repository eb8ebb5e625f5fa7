// A stand-in for the job-control part of a shell, in a process of its own, so that the program
// can be started, stopped, continued and killed as a job, as an interactive shell does it.
#pragma once

#include <termios.h>

namespace terminal_testing {

// What the test asks of the shell; each order is answered with one number.
enum class shell_order : int {
    wait_until_stopped,     // the signal that stopped the job, 0 if it ended instead
    take_terminal_back,     // the shell's group becomes the foreground; 0 once done
    set_mode,               // the shell sets the terminal's mode; 0 once done
    continue_in_foreground, // fg; 0 once done
    continue_in_background, // bg; 0 once done
    terminate,              // kill; 0 once done
    wait_until_ended,       // the job's wait status, once it ends or stops instead
};

struct shell_request {
    shell_order order = shell_order::wait_until_stopped;
    termios mode{}; // for set_mode
};

// The shell's side, run in a child: takes `terminal` as its controlling terminal in a session of
// its own, starts the program `arguments` as a job in the foreground, writes the job's pid to
// `replies`, then carries out the requests read from `orders` one at a time, answering each on
// `replies`, until `orders` is closed.
[[noreturn]] void act_as_shell(char* const* arguments, int terminal, int orders, int replies);

} // namespace terminal_testing
