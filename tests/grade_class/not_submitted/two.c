// Two of the four routines, the others left out: they are not submitted.
void copy_into(char* destination, const char* source) {
    int i = 0;
    while (source[i] != 0) {
        destination[i] = source[i];
        i++;
    }
    destination[i] = 0;
}

void upper_in_place(char* text) {
    for (int i = 0; text[i] != 0; i++) {
        if (text[i] >= 'a' && text[i] <= 'z') {
            text[i] = (char)(text[i] - 0x20);
        }
    }
}
