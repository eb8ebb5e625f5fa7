#pragma once

// The terminal in the mode that a read needs, kept so through job control and put back whenever
// the program ends. One terminal at a time: its state is shared with signal handlers.

enum class terminal_use {
    // Line input as a shell leaves it: canonical, echoing, Enter ending the line; the rest of
    // the mode as found.
    line_input,
    // Raw: every key byte as the terminal sends it, nothing echoed.
    key_wait,
};

// Reads the terminal's mode, then sets the one for use once the program holds the terminal (a
// program in the background stops until it is brought to the foreground). False when the mode
// cannot be read, or the mode for use did not take; the mode found is back in place then.
bool enter_mode(int terminal, terminal_use use);

// The mode could not be set again after the program was stopped and continued.
bool mode_lost();

// Puts back the mode found and the signal actions that were in place; false when the mode
// could not be put back.
bool leave_mode();

// Line input set over a mode that was not canonical finds in the terminal the bytes typed before
// it, which came in unconverted: their carriage return, Enter's in raw mode, was never made the
// line feed that ends a line. Reads the next of them into byte, a carriage return made a line
// feed as line input would have made it; false once none of them is left.
bool read_byte_from_before_line_input(unsigned char& byte);
