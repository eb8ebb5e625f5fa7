// Linked on a user's routines only for the map the linker writes of the link, which names the
// file each routine was taken from; it is never run.
#include "text_routines.h"

int main() {
    char text[text_area_size] = {};
    copy_into(text, upper_to_scratch(text));
    upper_in_place(text);
    return count_length(text);
}
