// count_length with C++ linkage: its symbol carries its parameter types.
#include <cstdint>

std::int32_t count_length(const char* text) {
    std::int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}
