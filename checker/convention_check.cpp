#include "convention_check.h"

#include "convention.h"
#include "routine_table.h"
#include "words.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

static_assert(kept_registers.size() <= CALL_CHECK_KEPT_SLOTS);
static_assert(scratch_registers.size() <= CALL_CHECK_SCRATCH_SLOTS);
static_assert(control_rules.size() <= CALL_CHECK_CONTROL_SLOTS);

// A 32-bit target's registers and stack words fill only the low half of their slots.
constexpr std::uint64_t word_mask = sizeof(std::uintptr_t) == 4 ? 0xFFFF'FFFF : ~std::uint64_t{0};

// "0x1234": one slot. More, the highest first, each slot's bits in full: two 64-bit slots
// "0x0000000000000001ffffffffffffffff", three 32-bit ones "0x3fff0000c000000000000000".
std::string register_value(const std::uint64_t* slots, std::size_t count) {
    if (count == 1) {
        return hex_value(slots[0] & word_mask);
    }
    constexpr std::size_t digits = 2 * sizeof(std::uintptr_t);
    std::string value = "0x";
    for (std::size_t slot = count; slot-- > 0;) {
        const std::string part = hex_value(slots[slot] & word_mask).substr(2);
        value += std::string(digits - part.size(), '0') + part;
    }
    return value;
}

fault kept_register_fault(const call_check& check) {
    for (std::size_t slot = 0; slot < kept_registers.size();) {
        std::size_t slots = 1; // a 128-bit register's halves share a name
        while (slot + slots < kept_registers.size() &&
               kept_registers[slot + slots] == kept_registers[slot]) {
            ++slots;
        }
        bool changed = false;
        for (std::size_t half = slot; half < slot + slots; ++half) {
            changed =
                changed || ((check.kept_loaded[half] ^ check.kept_found[half]) & word_mask) != 0;
        }
        if (changed) {
            return "changes " + std::string(kept_registers[slot]) + " (callee-saved) from " +
                   register_value(&check.kept_loaded[slot], slots) + " to " +
                   register_value(&check.kept_found[slot], slots);
        }
        slot += slots;
    }
    return {};
}

fault stack_word_fault(const call_check& check, std::size_t arguments) {
    // A routine owns the slots of the arguments it takes, among them those that are watched.
    const std::size_t own_words = std::min(watched_argument_words, arguments - 1);
    for (std::size_t word = own_words; word < CALL_CHECK_STACK_WORDS; ++word) {
        if (((check.stack_loaded[word] ^ check.stack_found[word]) & word_mask) != 0) {
            return "writes the caller's stack " +
                   std::to_string(stack_watch_offset + word * sizeof(std::uintptr_t)) + " bytes " +
                   std::string(stack_watch_from);
        }
    }
    return {};
}

fault control_fault(const call_check& check) {
    for (std::size_t slot = 0; const control_rule& rule : control_rules) {
        const std::uint64_t before = check.control_before[slot] & rule.mask;
        const std::uint64_t after = check.control_after[slot] & rule.mask;
        ++slot;
        if (rule.kept && after != before) {
            return std::string(rule.broken) + " from " + hex_value(before) + " to " +
                   hex_value(after);
        }
        if (!rule.kept && after != rule.required) {
            return std::string(rule.broken);
        }
    }
    return {};
}

} // namespace

random_values::random_values(std::size_t row, std::size_t call)
    : state_((std::uint64_t{row} << 32) ^ std::uint64_t{call} ^ 0x5DEECE66D) {}

// splitmix64: every state gives a well-mixed value, whatever seed the call's index makes.
std::uint64_t random_values::next() {
    state_ += 0x9E3779B97F4A7C15;
    std::uint64_t mixed = state_;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EB;
    return mixed ^ (mixed >> 31);
}

std::uint64_t as_user_address(std::uint64_t value) {
    // 38 bits: within the smallest of the 64-bit targets' user halves, RISC-V's Sv39.
    return sizeof(std::uintptr_t) == 8 ? value & ((std::uint64_t{1} << 38) - 1) : value;
}

void load_call_check(call_check& check, random_values& random) {
    const auto fill = [&](auto& slots) {
        std::generate(std::begin(slots), std::end(slots), [&] { return random.next(); });
    };
    fill(check.kept_loaded);
    fill(check.scratch);
    for (std::size_t slot = 0; slot < scratch_registers.size(); ++slot) {
        check.scratch[slot] = as_user_address(check.scratch[slot]);
    }
    fill(check.stack_loaded);
}

fault convention_fault(const call_check& check, std::size_t arguments) {
    if (fault f = kept_register_fault(check)) {
        return f;
    }
    if (check.stack_moved != 0) {
        return "moves the stack pointer by " + std::to_string(check.stack_moved) + " bytes";
    }
    if (fault f = stack_word_fault(check, arguments)) {
        return f;
    }
    return control_fault(check);
}

std::string unset_register_fault(std::size_t row, std::size_t index, bool earlier,
                                 std::uintptr_t address, std::string_view verb) {
    const routine_row& routine = routine_table()[row];
    const bool one_argument = routine.arguments == takes::text;
    // The values of the call as call_through_trampoline drew them: the call before it first,
    // where the routine writes an area of its own.
    random_values random(row, index);
    call_check check{};
    std::uint64_t second = 0;
    const std::size_t loads = routine.result_in == writes::own_area && !earlier ? 2 : 1;
    for (std::size_t load = 0; load < loads; ++load) {
        load_call_check(check, random);
        second = one_argument ? as_user_address(random.next()) : 0;
    }
    const auto near = [&](std::uint64_t value) {
        const std::uintptr_t held = static_cast<std::uintptr_t>(value & word_mask);
        // As far as the 16-bit offsets of loads and stores reach, which MIPS's gp-relative
        // loads of a global's address use; a few bytes away, for the other processors.
        constexpr std::uintptr_t reach = 0x8000;
        return (address >= held ? address - held : held - address) < reach;
    };
    std::string_view used;
    for (std::size_t slot = 0; slot < scratch_registers.size() && used.empty(); ++slot) {
        if (near(check.scratch[slot])) {
            used = scratch_registers[slot];
        }
    }
    // A routine of one argument gets a random value in the second argument's register too.
    if (used.empty() && one_argument && argument_places.size() == 2 &&
        !(argument_places[1].find('(') != std::string_view::npos) && near(second)) {
        used = argument_places[1];
    }
    if (used.empty()) {
        return {};
    }
    if (const auto* const hint =
            std::find_if(register_hints.begin(), register_hints.end(),
                         [&](const register_hint& known) { return known.name == used; });
        hint != register_hints.end()) {
        return std::string(hint->unset);
    }
    std::string words =
        std::string(verb) + " through " + std::string(used) + ", which holds no argument";
    if (argument_places.size() == 2) {
        // A register holds an argument; an argument on the stack lies at an offset.
        const auto place = [](std::string_view where) {
            return (where.find('(') != std::string_view::npos ? " at " : " in ") +
                   std::string(where);
        };
        words += one_argument ? ": the text is" + place(argument_places[0])
                              : ": the destination is" + place(argument_places[0]) + ", the text" +
                                    place(argument_places[1]);
    }
    return words;
}
