/* Correct routines in C that lean on the C library: its string functions read in wide, aligned
   steps, before a text's first byte and past its terminator within the same page, and strcpy
   copies in wide steps too. All four must be ok. */
#include <stdint.h>
#include <string.h>

static char upper_scratch[32];

int32_t count_length(const char* text) {
    return (int32_t)strlen(text);
}

void copy_into(char* destination, const char* source) {
    strcpy(destination, source); /* NOLINT(clang-analyzer-security.insecureAPI.strcpy) */
}

static void upper_where_it_stands(char* text, size_t length) {
    for (size_t index = 0; index < length; ++index) {
        if (text[index] >= 'a' && text[index] <= 'z') {
            text[index] = (char)(text[index] - ('a' - 'A'));
        }
    }
}

char* upper_to_scratch(const char* source) {
    const size_t length = strlen(source);
    /* NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
    memcpy(upper_scratch, source, length + 1);
    upper_where_it_stands(upper_scratch, length);
    return upper_scratch;
}

void upper_in_place(char* text) {
    upper_where_it_stands(text, strlen(text));
}
