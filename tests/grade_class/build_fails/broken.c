// A file that does not compile.
int count_length(const char* text) {
    return 0
}
