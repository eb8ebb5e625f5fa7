/*
 * Lowers each byte from 0x61 to 0x7A by 0x20, so 0x7A becomes 0x5A; other bytes are not written.
 */
#include "case_map.h"
#include "text_routines.h"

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
