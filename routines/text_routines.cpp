/*
 * Four separate loops over zero-terminated texts, each walking an index up to the zero byte. None
 * is given a size, so the caller's areas must have room for the text and its terminator. Only
 * upper_to_scratch keeps state between calls: its static area.
 */
#include "text_routines.h"

namespace {

constexpr unsigned char first_lowercase = 0x61; // a
constexpr unsigned char last_lowercase = 0x7A;  // z
constexpr unsigned char case_distance = 0x20;   // a - A

} // namespace

extern "C" std::int32_t count_length(const char* text) {
    std::int32_t index = 0;
    while (text[index] != '\0') {
        ++index;
    }
    return index;
}

extern "C" void copy_into(char* destination, const char* source) {
    std::int32_t index = 0;
    while (source[index] != '\0') {
        destination[index] = source[index];
        ++index;
    }
    // The loop stops before copying the zero byte; an empty source writes just this one.
    destination[index] = '\0';
}

extern "C" char* upper_to_scratch(const char* source) {
    static char upper_scratch[text_area_size];
    std::int32_t index = 0;
    while (source[index] != '\0') {
        // As unsigned values, bytes from 0x80 up lie above last_lowercase and are copied
        // unchanged.
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= first_lowercase && byte <= last_lowercase;
        upper_scratch[index] = static_cast<char>(lowercase ? byte - case_distance : byte);
        ++index;
    }
    // A longer text from an earlier call may still lie in the area; this ends the new one before
    // its remains.
    upper_scratch[index] = '\0';
    return upper_scratch;
}

extern "C" void upper_in_place(char* text) {
    std::int32_t index = 0;
    while (text[index] != '\0') {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= first_lowercase && byte <= last_lowercase) {
            text[index] = static_cast<char>(byte - case_distance);
        }
        ++index;
    }
}
