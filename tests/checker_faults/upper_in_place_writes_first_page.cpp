// Planted fault: upper_in_place writes to an address in the first page, which is never mapped,
// in place of its text.
#include "text_routines.h"

extern "C" void upper_in_place(char* text) {
    // Read at run time, so that the compiler can neither drop the write nor warn of it.
    const volatile std::uintptr_t first_page = 16;
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    char* const target = first_page != 0 ? reinterpret_cast<char*>(first_page) : text;
    *target = 'A';
}
