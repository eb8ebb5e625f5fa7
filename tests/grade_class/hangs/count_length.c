// A count_length that never returns.
int count_length(const char* text) {
    volatile int forever = 1;
    while (forever) {
    }
    return text[0];
}
