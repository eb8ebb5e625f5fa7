#pragma once

// The judge's own calls of one routine, made from outside in a witness process: the verdict no
// code of the student's can write.

#include "elf_code.h"
#include "inferior.h"
#include "witness_convention.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the witness process mapped its memory, from the line it writes before any of the
// student's code runs; the routines' addresses in the list's order, 0 for one not submitted.
struct witness_layout {
    std::uint64_t data = 0;
    std::uint64_t data_bytes = 0;
    std::uint64_t stack_top = 0;
    std::uint64_t trap = 0;
    std::vector<std::uint64_t> routines;
};

std::optional<witness_layout> read_layout(std::string_view line, std::size_t routine_count);

struct witness_verdict {
    enum class kind { ok, fault, not_submitted, cannot_check } kind = kind::cannot_check;
    std::string words;                // the fault, or why it could not check
    std::optional<std::string> input; // the text of the call that shows the fault
    bool calls_outside = false;       // its stepped call ran code outside the program's own
};

struct witness_setting {
    const witness_convention* convention;
    std::function<started_inferior()> start; // a fresh witness process
    std::vector<code_range> own_code;        // the witness program's executable segments
    bool system_calls_numbered_as_i386;
    bool big_endian; // of the words it writes on the stack
    std::uint64_t seed;
};

// The judge's verdict on the routine of the list's row `row`.
witness_verdict witness_routine(std::size_t row, const witness_setting& setting);

// The routines' names, in the list's order.
std::vector<std::string_view> routine_names();
