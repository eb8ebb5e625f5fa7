/*
 * Copies source into one static area shared by all calls, changing lowercase bytes on the way.
 */
#include "case_map.h"
#include "text_routines.h"

extern "C" char* upper_to_scratch(const char* source) {
    static char upper_scratch[text_area_size];
    std::int32_t index = 0;
    while (source[index] != '\0') {
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= first_lowercase && byte <= last_lowercase;
        upper_scratch[index] = static_cast<char>(lowercase ? byte - case_distance : byte);
        ++index;
    }
    // Cuts off what a longer earlier text left in the area.
    upper_scratch[index] = '\0';
    return upper_scratch;
}
