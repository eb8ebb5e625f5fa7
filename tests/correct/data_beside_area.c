/* Correct routines that keep data of their own right beside upper_to_scratch's area, each datum a
   symbol of its own with its size, as a compiler lays out globals: count_length notes the last
   length in a word 16 bytes before the area, upper_to_scratch counts its calls in a word right
   behind it. Those bytes are theirs to write: all four ok. The layout is written out here, since
   a compiler is free to order its globals as it likes. */
#include <stdint.h>

__asm__(".pushsection .data\n"
    ".balign 64\n"
    ".globl beside_last_length\n"
    ".type beside_last_length, %object\n"
    ".size beside_last_length, 4\n"
    "beside_last_length: .zero 4\n"
    ".zero 12\n" /* padding, which nobody holds */
    ".globl beside_upper_area\n"
    ".type beside_upper_area, %object\n"
    ".size beside_upper_area, 32\n"
    "beside_upper_area: .zero 32\n"
    ".globl beside_upper_calls\n"
    ".type beside_upper_calls, %object\n"
    ".size beside_upper_calls, 4\n"
    "beside_upper_calls: .zero 4\n"
    ".zero 12\n"
    ".popsection\n");

extern int32_t beside_last_length;
extern char beside_upper_area[32];
extern uint32_t beside_upper_calls;

int32_t count_length(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    beside_last_length = length;
    return length;
}

char* upper_to_scratch(const char* source) {
    int index = 0;
    for (; source[index] != '\0'; ++index) {
        const char byte = source[index];
        beside_upper_area[index] = (char)(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
    }
    beside_upper_area[index] = '\0';
    ++beside_upper_calls;
    return beside_upper_area;
}
