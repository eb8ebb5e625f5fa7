#include "convention_check.h"

#include "convention.h"
#include "words.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

static_assert(kept_registers.size() <= CALL_CHECK_KEPT_SLOTS);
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

void load_call_check(call_check& check, random_values& random) {
    const auto fill = [&](auto& slots) {
        std::generate(std::begin(slots), std::end(slots), [&] { return random.next(); });
    };
    fill(check.kept_loaded);
    fill(check.scratch);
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
