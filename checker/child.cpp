#include "child.h"

#include "call_check.h"
#include "calls.h"
#include "code_symbols.h"
#include "convention_check.h"
#include "placement.h"
#include "routine_origins.h"
#include "routine_table.h"
#include "system_call_names.h"
#include "words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

// Where a routine's code starts. On 32-bit ARM the address of a function in Thumb code has its
// low bit set, to say so to the branch that calls it; the code itself starts at the even address.
std::uintptr_t code_start(const void* routine) {
    auto address = reinterpret_cast<std::uintptr_t>(routine);
#if defined(__arm__)
    address &= ~std::uintptr_t{1};
#endif
    return address;
}

// Where an instruction lies: the routine's row and the offset into it, in the checker's own
// address space; none when it lies in none of the routines. The unwind tables, where they cover
// the instruction, name the function it lies in. Elsewhere (assembly written without them) a
// routine's code is taken to end where the next code the checker knows of starts (another routine,
// the trampoline), and at the latest `routine_reach` bytes in, far more than any of these routines
// takes: an address in code it knows nothing of (its own, the C library's) is then not put down to
// the routine before it. The child announced where its routine starts; the rest lies as far from it
// as here. cppcheck reads no member as used, all read through the optional routine_at gives back.
struct code_place {
    const routine_row* routine; // cppcheck-suppress unusedStructMember
    std::uintptr_t offset;      // cppcheck-suppress unusedStructMember
    std::uintptr_t here;        // cppcheck-suppress unusedStructMember ; in this process
};

std::optional<code_place> routine_at(std::uintptr_t instruction, std::size_t row,
                                     std::uintptr_t routine_in_child) {
    constexpr std::uintptr_t routine_reach = 2048;
    const auto shift =
        routine_in_child - reinterpret_cast<std::uintptr_t>(routine_table()[row].address);
    // Where the unwind tables know the function, they decide.
    if (const auto start = function_start(instruction - shift)) {
        const auto found = std::find_if(
            routine_table().begin(), routine_table().end(),
            [&](const routine_row& other) { return code_start(other.address) == *start; });
        if (found == routine_table().end()) {
            return std::nullopt;
        }
        return code_place{&*found, instruction - shift - *start, instruction - shift};
    }
    std::vector<std::uintptr_t> starts{code_start(reinterpret_cast<const void*>(&checked_call))};
    std::transform(routine_table().begin(), routine_table().end(), std::back_inserter(starts),
                   [](const routine_row& other) { return code_start(other.address); });
    for (const routine_row& other : routine_table()) {
        if (other.address == nullptr) {
            continue; // not submitted (the grading kit): no code of it to lie in
        }
        const auto start = code_start(other.address);
        const auto end =
            std::accumulate(starts.begin(), starts.end(), start + routine_reach,
                            [&](std::uintptr_t end_so_far, std::uintptr_t next) {
                                return next > start && next < end_so_far ? next : end_so_far;
                            });
        const std::uintptr_t here = instruction - shift;
        // Where the symbol table gives the routine a size, its code ends there.
        const auto symbol = symbol_containing(start);
        const bool within =
            !symbol || symbol->address != start || symbol->size == 0 || here - start < symbol->size;
        if (here >= start && here < end && within) {
            return code_place{&other, here - start, here};
        }
    }
    return std::nullopt;
}

// "ROUTINE+0x1c", or the bare address where it lies in no routine.
std::string instruction_words(std::uintptr_t instruction, std::size_t row,
                              std::uintptr_t routine_in_child) {
    const auto place = routine_at(instruction, row, routine_in_child);
    return place ? std::string(place->routine->name) + "+" + hex_value(place->offset)
                 : hex_value(instruction);
}

// Whether the instruction is a return: on x86 one that faults without an address has popped an
// address that cannot exist. Read here, in the routine's code, which lies here as in the child.
bool is_return(const std::optional<code_place>& place) {
#if defined(__x86_64__) || defined(__i386__)
    if (place) {
        const auto code =
            *reinterpret_cast<const unsigned char*>( // NOLINT(performance-no-int-to-ptr)
                place->here);
        return code == 0xC3 || code == 0xC2;
    }
#endif
    static_cast<void>(place);
    return false;
}

// Whether the files define the routine, where the build says: else the project's version runs.
bool defined_by_the_project(const routine_row& routine) {
    return routine_origin(routine.name).starts_with("the project's");
}

// Where an instruction outside the routine's code lies, in words: in data, or in one of the
// project's routines that the files do not define; empty where neither.
std::string outside_code_words(std::uintptr_t instruction, std::size_t row,
                               std::uintptr_t routine_in_child, const std::string& what) {
    const auto shift =
        routine_in_child - reinterpret_cast<std::uintptr_t>(routine_table()[row].address);
    const auto symbol = symbol_containing(instruction - shift);
    if (symbol && symbol->kind == program_symbol::kind::object) {
        return "jumps into " + symbol->name + "'s data at " + hex_value(instruction) +
               " (not code)" + what;
    }
    const auto place = routine_at(instruction, row, routine_in_child);
    if (place && place->routine != &routine_table()[row] &&
        defined_by_the_project(*place->routine)) {
        const std::string name(place->routine->name);
        return "runs on into the project's " + name + ", which your files do not define, at " +
               name + "+" + hex_value(place->offset) + what;
    }
    return {};
}

// A Thumb routine that returns with mov pc, lr stays in Thumb state, and runs the ARM code it
// returns to as Thumb code: whether the routine, of the size its symbol gives it, holds that
// return and the fault lies outside it.
bool returns_in_thumb_state(std::uintptr_t instruction, std::size_t row,
                            std::uintptr_t routine_in_child) {
#if defined(__arm__)
    const void* const address = routine_table()[row].address;
    if ((reinterpret_cast<std::uintptr_t>(address) & 1) == 0 ||
        routine_at(instruction, row, routine_in_child)) {
        return false;
    }
    const auto symbol = symbol_containing(code_start(address));
    if (!symbol || symbol->kind != program_symbol::kind::function) {
        return false;
    }
    constexpr std::uint16_t mov_pc_lr = 0x46F7;
    for (std::size_t offset = 0; offset + 2 <= symbol->size; offset += 2) {
        std::uint16_t halfword = 0;
        std::memcpy(&halfword,
                    reinterpret_cast<const void*>( // NOLINT(performance-no-int-to-ptr)
                        symbol->address + offset),
                    sizeof halfword);
        if (halfword == mov_pc_lr) {
            return true;
        }
    }
#endif
    static_cast<void>(instruction);
    static_cast<void>(row);
    static_cast<void>(routine_in_child);
    return false;
}

// "reads 1 byte past the terminator at ROUTINE+0x1c (segmentation fault (SIGSEGV))"
std::string crash_words(std::size_t row, std::size_t index, bool earlier, const call_case& call,
                        const call_addresses& at, const crash& crashed, write_probe probe) {
    const std::string what = " (" + crashed.what + ")";
    const std::string where =
        " at " + instruction_words(crashed.instruction, row, at.routine) + what;
    if (crashed.what.ends_with("(SIGABRT)")) {
        return "calls abort()";
    }
    // A system call stopped (platform.h: stop_system_calls): its number where the address is.
    if (crashed.what.ends_with("(SIGSYS)") && crashed.address) {
        const auto place = routine_at(crashed.instruction, row, at.routine);
        return "makes a system call (" + system_call_name(*crashed.address) + ")" +
               (place ? " at " + instruction_words(crashed.instruction, row, at.routine)
                      : " in a function it calls");
    }
    if (returns_in_thumb_state(crashed.instruction, row, at.routine)) {
        return "returns to ARM code in Thumb state (mov pc, lr): return with bx lr" + what;
    }
    if (std::string outside = outside_code_words(crashed.instruction, row, at.routine, what);
        !outside.empty()) {
        return outside;
    }
    if (crashed.address && *crashed.address == crashed.instruction) {
        return "jumps or returns to " + hex_value(crashed.instruction) +
               ", where there is no code to run" + what;
    }
    if (!crashed.address) {
        return (is_return(routine_at(crashed.instruction, row, at.routine))
                    ? "returns to a wrong address"
                    : "crashes") +
               where;
    }
    const std::string near = near_what(routine_table()[row], call, at, *crashed.address);
    auto access = crashed.access;
    if (access == crash::access::unknown && !near.empty() && probe != nullptr) {
        const auto again = probe(row, index);
        access = again && *again == static_cast<std::intptr_t>(*crashed.address - at.text)
                     ? crash::access::write
                     : crash::access::read;
    }
    const std::string verb = access == crash::access::read    ? "reads"
                             : access == crash::access::write ? "writes"
                                                              : "touches";
    if (near.empty()) {
        const std::string through =
            unset_register_fault(row, index, earlier, *crashed.address,
                                 access == crash::access::unknown ? "touches memory" : verb);
        if (!through.empty()) {
            return through + where;
        }
    }
    return verb + " " + (near.empty() ? "address " + hex_value(*crashed.address) : near) + where;
}

// How a process ended that did not return from the routine it called.
std::string ending_words(std::size_t row, std::size_t index, bool earlier, const call_case& call,
                         const call_addresses& at, const child_outcome& outcome,
                         write_probe probe) {
    if (outcome.crashed) {
        return crash_words(row, index, earlier, call, at, *outcome.crashed, probe);
    }
    switch (outcome.ending) {
    case child_outcome::ending::timed_out:
        return "does not return within " + std::to_string(quiet_limit.count()) + " seconds";
    case child_outcome::ending::killed:
        return "ends the process by " + outcome.how + " instead of returning";
    case child_outcome::ending::exited:
        break;
    }
    return "ends the process with status " + std::to_string(outcome.status) +
           " instead of returning";
}

// How the process ended, in a few words: "segmentation fault (SIGSEGV)", "exit status 2".
std::string plain_ending(const child_outcome& outcome) {
    if (outcome.crashed) {
        return outcome.crashed->what;
    }
    switch (outcome.ending) {
    case child_outcome::ending::timed_out:
        return "no word from it for " + std::to_string(quiet_limit.count()) + " seconds";
    case child_outcome::ending::killed:
        return outcome.how;
    case child_outcome::ending::exited:
        break;
    }
    return "exit status " + std::to_string(outcome.status);
}

} // namespace

void send(const child_line& line) {
    send_line(line_text(line));
}

verdict read_verdict(std::size_t row, const child_outcome& outcome, write_probe probe) {
    const routine_row& routine = routine_table()[row];
    const child_line* const last = outcome.last_line ? &*outcome.last_line : nullptr;
    const bool returned = outcome.ending == child_outcome::ending::exited && !outcome.crashed;
    if (returned && std::get_if<ok_line>(last) != nullptr) {
        return {};
    }
    if (const auto* fault = std::get_if<fault_line>(last); fault != nullptr && returned) {
        return {verdict::kind::fault, fault->words, fault->call};
    }
    if (const auto* calling = std::get_if<calling_line>(last)) {
        const std::vector<call_case> calls = plan(routine);
        if (calling->call < calls.size()) {
            const call_case& call = calls[calling->call];
            // The call under way: the one on a longer text made before it, or the call itself.
            const call_case under_way = calling->earlier ? area_finding_call() : call;
            const std::string what =
                calling->earlier ? describe_earlier(routine, call) : describe(routine, call);
            return {verdict::kind::fault,
                    ending_words(row, calling->call, calling->earlier, under_way, calling->at,
                                 outcome, probe) +
                        ": " + what,
                    calling->call};
        }
    }
    const std::string how = plain_ending(outcome);
    if (const auto* finding = std::get_if<finding_area_line>(last);
        finding != nullptr && finding->owner < routine_table().size()) {
        return {verdict::kind::not_checked,
                "not checked: " + std::string(routine_table()[finding->owner].name) +
                    ", called first to find its area, ended the process (" + how + ")",
                std::nullopt};
    }
    return {verdict::kind::not_checked,
            "not checked: its check ended before the first call (" + how + ")", std::nullopt};
}
