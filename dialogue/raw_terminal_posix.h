#pragma once

// The terminal in raw mode for the key wait, kept so through job control and put back whenever
// the program ends. One terminal at a time: its state is shared with signal handlers.

// Reads the terminal's mode, then sets raw mode once the program holds the terminal (a program
// in the background stops until it is brought to the foreground). False when the mode cannot
// be read, or raw mode did not take; the mode found is back in place then.
bool enter_raw_mode(int terminal);

// Raw mode could not be set again after the program was stopped and continued.
bool raw_mode_lost();

// Puts back the mode found and the signal actions that were in place; false when the mode
// could not be put back.
bool leave_raw_mode();
