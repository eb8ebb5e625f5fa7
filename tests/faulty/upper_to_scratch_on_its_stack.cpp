// Planted fault: upper_to_scratch makes its copy in an area on its own stack and gives back
// that, which the caller's next call overwrites.
#include "text_routines.h"

extern "C" char* upper_to_scratch(const char* source) {
    char upper_scratch[text_area_size];
    std::int32_t index = 0;
    while (source[index] != '\0') {
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= 'a' && byte <= 'z';
        upper_scratch[index] = static_cast<char>(lowercase ? byte - ('a' - 'A') : byte);
        ++index;
    }
    upper_scratch[index] = '\0';
    // Through a volatile pointer, or the compiler, seeing a local's address escape, would give
    // back a null one instead.
    char* volatile area = upper_scratch;
    // cppcheck-suppress returnDanglingLifetime ; the fault planted
    return area; // NOLINT(clang-analyzer-core.StackAddressEscape)
}
