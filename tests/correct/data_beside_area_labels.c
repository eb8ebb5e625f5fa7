/* The same data beside upper_to_scratch's area as in data_beside_area.c, laid out as assembly
   written without .type and .size lays it out: bare labels, each of which holds the bytes up to
   the next. count_length notes the last length right before the area, upper_to_scratch counts
   its calls right behind it: all four ok. */
#include <stdint.h>

__asm__(".pushsection .data\n"
    ".balign 64\n"
    ".zero 12\n" /* behind some other label, or none */
    ".globl labels_last_length\n"
    "labels_last_length: .space 4\n"
    ".globl labels_upper_area\n"
    "labels_upper_area: .space 32\n"
    ".globl labels_upper_calls\n"
    "labels_upper_calls: .space 4\n"
    ".globl labels_data_end\n"
    "labels_data_end: .space 12\n"
    ".popsection\n");

extern int32_t labels_last_length;
extern char labels_upper_area[32];
extern uint32_t labels_upper_calls;

int32_t count_length(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    labels_last_length = length;
    return length;
}

char* upper_to_scratch(const char* source) {
    int index = 0;
    for (; source[index] != '\0'; ++index) {
        const char byte = source[index];
        labels_upper_area[index] = (char)(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
    }
    labels_upper_area[index] = '\0';
    ++labels_upper_calls;
    return labels_upper_area;
}
