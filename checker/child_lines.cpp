/*
 * Sorts the lines a child sends, one call a line, into the one child_outcome that run_in_child
 * fills until the pipe closes or the child times out.
 */
#include "child_lines.h"

void take_line(std::string_view line, child_outcome& outcome,
               std::string (*code_words)(std::uintptr_t code)) {
    const reading<child_line> read = read_line(line);
    if (!read.value) {
        // A line that cannot be read says nothing of the checks, and nothing before it counts.
        outcome.last_line.reset();
    } else if (const auto* crashed = std::get_if<crash_line>(&*read.value)) {
        crash parsed;
        parsed.what = code_words(crashed->code);
        parsed.instruction = crashed->instruction;
        parsed.address = crashed->address;
        if (crashed->address) {
            parsed.access = crashed->access == 'r'   ? crash::access::read
                            : crashed->access == 'w' ? crash::access::write
                                                     : crash::access::unknown;
        }
        // Leaves last_line alone, so the outcome holds both the crash and the last line sent
        // before it.
        outcome.crashed = parsed;
    } else if (const auto* cannot = std::get_if<cannot_line>(&*read.value)) {
        cannot_check(cannot->why);
    } else {
        // Overwrites the line before; after an unreadable line has emptied last_line, the next
        // such line fills it again.
        outcome.last_line = *read.value;
    }
}
