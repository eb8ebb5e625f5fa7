// Planted fault: upper_in_place keeps each per-cent sign it meets through a pointer it never set,
// so the first one is written to address 0.
#include "text_routines.h"

// The undefined-behaviour sanitizer would stop at the null pointer first; the checker is to.
extern "C" {

#if defined(__GNUC__)
__attribute__((no_sanitize("null")))
#endif
void upper_in_place(char* text) {
    // Volatile, or the compiler, seeing the null pointer, would put a trap in place of the write.
    char* volatile last_per_cent = nullptr;
    for (std::int32_t index = 0; text[index] != '\0'; ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte == '%') {
            *last_per_cent = text[index]; // NOLINT(clang-analyzer-core.NullDereference): planted
        }
        if (byte >= 'a' && byte <= 'z') {
            text[index] = static_cast<char>(byte - ('a' - 'A'));
        }
    }
}
}
