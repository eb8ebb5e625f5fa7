// Planted fault: copy_into stores each byte back into the source as well, unchanged, which only
// a read-only source shows.
#include "text_routines.h"

extern "C" void copy_into(char* destination, const char* source) {
    auto* writable_source = const_cast<volatile char*>(source);
    std::int32_t index = 0;
    while (source[index] != '\0') {
        const char byte = source[index];
        destination[index] = byte;
        writable_source[index] = byte;
        ++index;
    }
    destination[index] = '\0';
}
