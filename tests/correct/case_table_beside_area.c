/* A correct upper_to_scratch that maps a to z through a table of its own kept right behind its
   area, as hand-written code may keep one. Reading that table is its right: the bytes beside the
   area are the checker's to watch for writes, not to hand it as data. */
static struct {
    char area[32];
    char upper_letters[26];
} own = {{0}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};

char* upper_to_scratch(const char* source) {
    int index = 0;
    for (; source[index] != '\0'; ++index) {
        char byte = source[index];
        if (byte >= 'a' && byte <= 'z') {
            byte = own.upper_letters[byte - 'a'];
        }
        own.area[index] = byte;
    }
    own.area[index] = '\0';
    return own.area;
}
