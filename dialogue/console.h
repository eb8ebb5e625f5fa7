#pragma once

#include "text_routines.h"

#include <cstdio>

// What read_key gives besides a character's byte value (1 to 255).
inline constexpr int key_without_character = 0;
inline constexpr int key_unreadable = -1;

// Puts every message written so far on the screen, before the program waits for input. A failure
// goes unreported: the dialogue speaks of no error, and the closing key still decides the exit.
void flush_messages();

// Reads one line from source into area: the bytes up to the line feed, carriage returns dropped,
// the first 31 kept and the rest of the line read and discarded. The end of input, or a failed
// read, before any byte gives the empty text.
void read_line(char (&area)[text_area_size], std::FILE* source);

// Waits for one key pressed at the console keyboard, never read from standard input, with the
// keyboard in raw mode for the wait, and gives its code: the byte of the character it types,
// key_without_character for a key that types none, key_unreadable when the keyboard cannot be
// read or its mode cannot be set or put back.
int read_key();
