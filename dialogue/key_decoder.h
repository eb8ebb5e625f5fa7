#pragma once

#include <chrono>

// What a key byte source gives besides a byte value (0 to 255).
inline constexpr int no_byte_in_time = -2;
inline constexpr int source_failed = -1;

inline constexpr std::chrono::milliseconds wait_without_limit{-1};

// The bytes of one key arrive together: an escape with nothing behind it for this long is the
// Escape key itself, as editors judge it.
inline constexpr std::chrono::milliseconds key_sequence_window{50};

// Where the bytes of a key come from: the terminal, or a test's script.
class key_byte_source {
  public:
    // The next byte that arrives within timeout, no_byte_in_time, or source_failed.
    virtual int next_byte(std::chrono::milliseconds timeout) = 0;

  protected:
    ~key_byte_source() = default;
};

// Reads the bytes of one key, all of them, and gives the key's code as read_key does.
int decode_key(key_byte_source& source);

// The byte that a single-byte console shows for a character: Latin-1 where it has one, else the
// Windows-1252 byte from 0x80 to 0x9F, else '?'.
int byte_for_character(char32_t character);
