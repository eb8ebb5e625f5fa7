/*
 * Runs one dialogue: reads a line, shows its length, a copy and two upper-case forms, then returns
 * a key's code as the exit status.
 */
#include "console.h"
#include "text_routines.h"

#include <cstdio>

int main() {
    char input_text[text_area_size];
    char copy_area[text_area_size];

    std::printf("Test della funzione assembly di calcolo della lunghezza di una stringa:\n");
    std::printf("Fornisci la stringa:  ");
    flush_messages();
    read_line(input_text, stdin);

    const int length = count_length(input_text);
    std::printf("\n\nLa lunghezza della stringa %s e': %i", input_text, length);

    copy_into(copy_area, input_text);
    std::printf("\n\nLa copia della stringa %s e' %s.\n", input_text, copy_area);

    const char* upper_copy = upper_to_scratch(input_text);
    std::printf("La stringa %s in maiuscolo risulta: %s", input_text, upper_copy);

    // Comes last because it overwrites input_text, which the messages above show as typed.
    upper_in_place(input_text);
    std::printf("\n\nLa stringa in maiuscolo risulta: %s (funzione semplificata)", input_text);
    flush_messages();

    // On POSIX, key_unreadable (-1) becomes exit status 255.
    return read_key();
}
