// Checks whichever implementation of the four routines is linked and names the first fault of
// each, one line per routine. Each routine's checks run in a child process that announces every
// call before making it, so that a crash or a hang is put down to the call that caused it.
#include "call_check.h"
#include "platform.h"
#include "text_routines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

// A fault in plain words, with the input that shows it; empty when all went well.
using fault = std::optional<std::string>;

constexpr auto quiet_limit = std::chrono::seconds(5);

enum class routine { count_length, copy_into, upper_to_scratch, upper_in_place };
constexpr std::array all_routines{routine::count_length, routine::copy_into,
                                  routine::upper_to_scratch, routine::upper_in_place};
constexpr std::array routine_names{"count_length"sv, "copy_into"sv, "upper_to_scratch"sv,
                                   "upper_in_place"sv};

std::string_view name_of(routine r) {
    return routine_names[static_cast<std::size_t>(r)];
}

const void* address_of(routine r) {
    switch (r) {
    case routine::count_length:
        return reinterpret_cast<const void*>(&count_length);
    case routine::copy_into:
        return reinterpret_cast<const void*>(&copy_into);
    case routine::upper_to_scratch:
        return reinterpret_cast<const void*>(&upper_to_scratch);
    case routine::upper_in_place:
        break;
    }
    return reinterpret_cast<const void*>(&upper_in_place);
}

// ---- The calling convention ----------------------------------------------------------------

// The registers a routine must keep, in the order of call_check's slots; a 128-bit register
// fills two slots, low half first.
#if defined(CALL_CHECK_X86_64_SYSV)
constexpr std::array slot_names{"rbx"sv, "rbp"sv, "r12"sv, "r13"sv, "r14"sv, "r15"sv};
#elif defined(CALL_CHECK_X86_64_WINDOWS)
constexpr std::array slot_names{"rbx"sv,   "rbp"sv,   "rdi"sv,   "rsi"sv,   "r12"sv,   "r13"sv,
                                "r14"sv,   "r15"sv,   "xmm6"sv,  "xmm6"sv,  "xmm7"sv,  "xmm7"sv,
                                "xmm8"sv,  "xmm8"sv,  "xmm9"sv,  "xmm9"sv,  "xmm10"sv, "xmm10"sv,
                                "xmm11"sv, "xmm11"sv, "xmm12"sv, "xmm12"sv, "xmm13"sv, "xmm13"sv,
                                "xmm14"sv, "xmm14"sv, "xmm15"sv, "xmm15"sv};
#elif defined(CALL_CHECK_AARCH64)
constexpr std::array slot_names{"x19"sv, "x20"sv, "x21"sv, "x22"sv, "x23"sv, "x24"sv, "x25"sv,
                                "x26"sv, "x27"sv, "x28"sv, "x29"sv, "d8"sv,  "d9"sv,  "d10"sv,
                                "d11"sv, "d12"sv, "d13"sv, "d14"sv, "d15"sv};
#elif defined(CALL_CHECK_RISCV64)
constexpr std::array slot_names{"s0"sv,  "s1"sv,  "s2"sv,  "s3"sv,  "s4"sv,   "s5"sv,
                                "s6"sv,  "s7"sv,  "s8"sv,  "s9"sv,  "s10"sv,  "s11"sv,
                                "fs0"sv, "fs1"sv, "fs2"sv, "fs3"sv, "fs4"sv,  "fs5"sv,
                                "fs6"sv, "fs7"sv, "fs8"sv, "fs9"sv, "fs10"sv, "fs11"sv};
#else
// No trampoline: the plain checked_call reports every register kept.
constexpr std::array<std::string_view, 0> slot_names{};
#endif
static_assert(slot_names.size() <= std::size(call_check{}.loaded));

#if defined(CALL_CHECK_X86_64_SYSV) || defined(CALL_CHECK_X86_64_WINDOWS)
constexpr bool has_direction_flag = true;
#else
constexpr bool has_direction_flag = false;
#endif
constexpr std::uint64_t direction_flag = std::uint64_t{1} << 10;

// Values no routine could guess, new for every call (xorshift64).
std::uint64_t next_random() {
    static std::uint64_t state = 0x9E3779B97F4A7C15;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// The callee-saved registers that the call left changed, by name: "rbx, r12".
std::string changed_registers(const call_check& check) {
    std::string changed;
    // cppcheck-suppress variableScope ; it carries over from slot to slot
    std::string_view last_named; // a register of two slots is named once
    // cppcheck-suppress knownEmptyContainer ; empty where no trampoline checks registers
    for (std::size_t slot = 0; const std::string_view name : slot_names) {
        if (check.found[slot] != check.loaded[slot] && name != last_named) {
            changed += (changed.empty() ? "" : ", ") + std::string(name);
            last_named = name;
        }
        ++slot;
    }
    return changed;
}

fault convention_fault(const call_check& check) {
    if (const std::string changed = changed_registers(check); !changed.empty()) {
        return "changes " + changed + " (callee-saved)";
    }
    if (check.stack_moved != 0) {
        return "moves the stack pointer by " + std::to_string(check.stack_moved) + " bytes";
    }
    if (has_direction_flag && (check.flags_after & direction_flag) != 0) {
        return std::string("returns with the direction flag set");
    }
    return {};
}

struct call_outcome {
    std::uintptr_t result;
    fault convention;
};

call_outcome call(routine r, const void* first, const void* second = nullptr) {
    call_check registers{};
    std::generate(std::begin(registers.loaded), std::end(registers.loaded), next_random);
    const auto result =
        checked_call(&registers, address_of(r), reinterpret_cast<std::uintptr_t>(first),
                     reinterpret_cast<std::uintptr_t>(second));
    return {result, convention_fault(registers)};
}

// ---- Reference results ---------------------------------------------------------------------

char upper_of(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return static_cast<char>(value >= 0x61 && value <= 0x7A ? value - 0x20 : value);
}

std::string upper_of(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return upper_of(c); });
    return upper;
}

// ---- Words ---------------------------------------------------------------------------------

constexpr std::string_view hex_digits = "0123456789abcdef";

std::string two_digits(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return {hex_digits[value >> 4], hex_digits[value & 0xF]};
}

std::string hex_byte(char byte) {
    return "0x" + two_digits(byte);
}

// "61 62 63"
std::string hex(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += two_digits(byte);
    }
    return text;
}

std::string hex_address(std::uintptr_t address) {
    char digits[2 * sizeof address];
    auto* const end = std::to_chars(std::begin(digits), std::end(digits), address, 16).ptr;
    return "0x" + std::string(std::begin(digits), end);
}

std::string byte_count(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// "input 61 62 (2 bytes)"
std::string input_words(std::string_view text) {
    return "input " + hex(text) + (text.empty() ? "" : " ") + "(" + byte_count(text.size()) + ")";
}

// "text of 2 bytes 61 62"
std::string text_words(std::string_view text) {
    return "text of " + byte_count(text.size()) + (text.empty() ? "" : " ") + hex(text);
}

// ---- Where the texts lie -------------------------------------------------------------------

// Bytes no routine writes on its own: one around the sources, another around destinations, so
// that a source byte copied one place too far shows too.
constexpr char source_filler = static_cast<char>(0xC3);
constexpr char destination_marker = static_cast<char>(0xA5);

// Bytes watched on either side of a text or an area, where the memory allows.
constexpr std::size_t watched = 16;

// The work page holds a region for sources and, well behind it, one for destinations; a text or
// an area starts at the same offset into its region, plus its alignment.
constexpr std::size_t region_size = 256;
constexpr std::size_t offset_in_region = 64;
constexpr std::size_t destination_region = 2048;

struct pages {
    char* work;             // sources and destinations of the result checks, far apart
    char* source_page;      // a text at its end ends right before an inaccessible page
    char* destination_page; // likewise for copy_into's destination
};

enum class placement { work, before_guard, read_only_before_guard };

struct where {
    placement source = placement::work; // upper_in_place's text too
    placement destination = placement::work;
    std::size_t source_alignment = 0;
    std::size_t destination_alignment = 0;
    std::string_view older_text = {}; // what copy_into's destination holds before the call
};

// A text or an area put in place, and the watched bytes around it.
struct placed {
    char* start;
    std::size_t before;
    std::size_t after;
};

// The bytes from `before` ahead of the area to `after` behind its length + 1 bytes.
std::string_view window(const placed& area, std::size_t length) {
    return {area.start - area.before, area.before + length + 1 + area.after};
}

placed place(char* work_region, char* page, placement at, std::size_t alignment, std::size_t length,
             char filler) {
    if (at == placement::work) {
        std::fill(work_region, work_region + region_size, filler);
        return {work_region + offset_in_region + alignment, watched, watched};
    }
    set_read_only(page, page_size(), false);
    std::fill(page, page + page_size(), filler);
    return {page + page_size() - (length + 1), watched, 0};
}

placed place_source(const pages& memory, const where& w, std::string_view text) {
    placed source = place(memory.work, memory.source_page, w.source, w.source_alignment,
                          text.size(), source_filler);
    std::copy(text.begin(), text.end(), source.start);
    source.start[text.size()] = '\0';
    if (w.source == placement::read_only_before_guard) {
        set_read_only(memory.source_page, page_size(), true);
    }
    return source;
}

placed place_destination(const pages& memory, const where& w, std::size_t length) {
    placed destination = place(memory.work + destination_region, memory.destination_page,
                               w.destination, w.destination_alignment, length, destination_marker);
    std::copy(w.older_text.begin(), w.older_text.end(), destination.start);
    return destination;
}

char progress_kind(routine r, const where& w) {
    if (w.source == placement::before_guard) {
        return 'r';
    }
    if (w.source == placement::read_only_before_guard) {
        return r == routine::upper_in_place ? 'i' : 's';
    }
    return w.destination == placement::before_guard ? 'w' : 'c';
}

std::string describe(routine r, std::string_view text, const where& w) {
    switch (progress_kind(r, w)) {
    case 'r':
        return text_words(text) + " ending right before an inaccessible page";
    case 's':
        return text_words(text) + " on a read-only page";
    case 'i':
        return text_words(text) + " (no lowercase letter) on a read-only page";
    case 'w':
        return text_words(text) + ", destination of " + byte_count(text.size() + 1) +
               " ending right before an inaccessible page";
    default:
        break;
    }
    std::string words = input_words(text);
    if (r == routine::copy_into && (w.source_alignment != 0 || w.destination_alignment != 0)) {
        words += ", source at alignment " + std::to_string(w.source_alignment) +
                 ", destination at alignment " + std::to_string(w.destination_alignment);
    } else if (w.source_alignment != 0) {
        words += " at alignment " + std::to_string(w.source_alignment);
    }
    if (!w.older_text.empty()) {
        words += ", destination holding an older " + text_words(w.older_text);
    }
    return words;
}

// ---- Judging what a call left --------------------------------------------------------------

// How a wrong byte is named, by where it lies from the text or area the routine was to write.
struct fault_words {
    std::string_view before;
    std::string_view in_text; // empty: "maps 0x7a to ..." or "copies 0x61 as ..." byte by byte
    std::string_view terminator;
    std::string_view after;
    bool case_mapped;
};

constexpr fault_words destination_faults{"writes before the destination", "",
                                         "does not write the terminator",
                                         "writes past length + 1 bytes", false};
constexpr fault_words scratch_faults{"", "", "does not write the terminator",
                                     "writes past length + 1 bytes", true};
constexpr fault_words in_place_faults{"writes before the text", "", "changes the terminator",
                                      "writes past the terminator", true};
constexpr fault_words source_faults{"writes to its source", "writes to its source",
                                    "writes to its source", "writes to its source", false};

// Compares the watched bytes after a call with what they should hold.
fault judge(std::string_view expected, std::string_view got, std::size_t before,
            std::string_view text, const fault_words& words, const std::string& description) {
    const auto differ = std::mismatch(expected.begin(), expected.end(), got.begin());
    if (differ.first == expected.end()) {
        return {};
    }
    const auto index = static_cast<std::ptrdiff_t>(differ.first - expected.begin());
    const auto from_start = index - static_cast<std::ptrdiff_t>(before);
    const auto length = static_cast<std::ptrdiff_t>(text.size());
    std::string what;
    if (from_start < 0) {
        what = words.before;
    } else if (from_start < length && !words.in_text.empty()) {
        what = words.in_text;
    } else if (from_start < length) {
        const char source_byte = text[static_cast<std::size_t>(from_start)];
        what = words.case_mapped
                   ? "maps " + hex_byte(source_byte) + " to " + hex_byte(*differ.second) +
                         " instead of " + hex_byte(*differ.first)
                   : "copies " + hex_byte(source_byte) + " as " + hex_byte(*differ.second);
    } else if (from_start == length) {
        what = words.terminator;
    } else {
        what = words.after;
    }
    // Show the text and its terminator, and the wrong byte wherever it lies.
    const auto shown_from =
        static_cast<std::size_t>(std::min<std::ptrdiff_t>(from_start, 0)) + before;
    const auto shown_to =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(from_start + 1, length + 1)) + before;
    return what + ": " + description + ", expected " +
           hex(expected.substr(shown_from, shown_to - shown_from)) + ", got " +
           hex(got.substr(shown_from, shown_to - shown_from));
}

// The watched bytes as they should be after a call: as before, with the result in its place.
std::string expected_after(std::string_view before_call, std::size_t before,
                           std::string_view result) {
    std::string expected(before_call);
    expected.replace(before, result.size() + 1, std::string(result) + '\0');
    return expected;
}

// ---- One call of each routine --------------------------------------------------------------

void announce(char kind, const std::string& description) {
    std::string line = "P";
    line += kind;
    line += description;
    send_line(line);
}

fault first_of(std::initializer_list<fault> faults) {
    const auto* const found =
        std::find_if(faults.begin(), faults.end(), [](const fault& f) { return f.has_value(); });
    return found != faults.end() ? *found : fault();
}

fault with_description(const fault& f, const std::string& description) {
    return f ? fault(*f + ": " + description) : fault();
}

fault count_length_on(const pages& memory, std::string_view text, const where& w,
                      const std::string& description) {
    const placed source = place_source(memory, w, text);
    const std::string source_before(window(source, text.size()));
    announce(progress_kind(routine::count_length, w), description);
    const call_outcome outcome = call(routine::count_length, source.start);
    const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(outcome.result));
    if (length != static_cast<std::int32_t>(text.size())) {
        return "gives " + std::to_string(length) + " instead of " + std::to_string(text.size()) +
               ": " + description;
    }
    return first_of({judge(source_before, window(source, text.size()), source.before, text,
                           source_faults, description),
                     with_description(outcome.convention, description)});
}

fault copy_into_on(const pages& memory, std::string_view text, const where& w,
                   const std::string& description) {
    const placed source = place_source(memory, w, text);
    const placed destination = place_destination(memory, w, text.size());
    const std::string source_before(window(source, text.size()));
    const std::string destination_before(window(destination, text.size()));
    announce(progress_kind(routine::copy_into, w), description);
    const call_outcome outcome = call(routine::copy_into, destination.start, source.start);
    return first_of({judge(expected_after(destination_before, destination.before, text),
                           window(destination, text.size()), destination.before, text,
                           destination_faults, description),
                     judge(source_before, window(source, text.size()), source.before, text,
                           source_faults, description),
                     with_description(outcome.convention, description)});
}

// The areas of the caller's: the scratch area must lie outside all of them.
bool inside_caller_memory(const pages& memory, const char* area) {
    const std::size_t mapped = 2 * page_size(); // each page and the guard behind it
    const std::array caller_pages{memory.work, memory.source_page, memory.destination_page};
    return std::any_of(caller_pages.begin(), caller_pages.end(), [&](const char* page) {
        return area < page + mapped && page < area + text_area_size;
    });
}

// The address that upper_to_scratch gave back, as the trampoline hands it over.
const char* as_pointer(std::uintptr_t address) {
    return reinterpret_cast<const char*>(address); // NOLINT(performance-no-int-to-ptr)
}

fault upper_to_scratch_on(const pages& memory, std::string_view text, const where& w,
                          const std::string& description) {
    static std::uintptr_t first_area = 0; // kept from the first call
    const placed source = place_source(memory, w, text);
    const std::string source_before(window(source, text.size()));
    const std::string scratch_before =
        first_area != 0 ? std::string(as_pointer(first_area), text_area_size) : std::string();
    announce(progress_kind(routine::upper_to_scratch, w), description);
    const call_outcome outcome = call(routine::upper_to_scratch, source.start);
    if (first_area != 0 && outcome.result != first_area) {
        return "gives back another area than on its first call (" + hex_address(outcome.result) +
               ", the first call " + hex_address(first_area) + "): " + description;
    }
    const char* area = as_pointer(outcome.result);
    if (area == nullptr || inside_caller_memory(memory, area)) {
        return "gives back an area that is not its own: " + description;
    }
    first_area = outcome.result;
    const std::string_view scratch_after(area, text_area_size);
    // Before the first call only the bytes of the result are known.
    const fault result =
        scratch_before.empty()
            ? judge(upper_of(text) + '\0', scratch_after.substr(0, text.size() + 1), 0, text,
                    scratch_faults, description)
            : judge(expected_after(scratch_before, 0, upper_of(text)), scratch_after, 0, text,
                    scratch_faults, description);
    return first_of({result,
                     judge(source_before, window(source, text.size()), source.before, text,
                           source_faults, description),
                     with_description(outcome.convention, description)});
}

fault upper_in_place_on(const pages& memory, std::string_view text, const where& w,
                        const std::string& description) {
    const placed placed_text = place_source(memory, w, text);
    const std::string text_before(window(placed_text, text.size()));
    announce(progress_kind(routine::upper_in_place, w), description);
    const call_outcome outcome = call(routine::upper_in_place, placed_text.start);
    return first_of({judge(expected_after(text_before, placed_text.before, upper_of(text)),
                           window(placed_text, text.size()), placed_text.before, text,
                           in_place_faults, description),
                     with_description(outcome.convention, description)});
}

fault call_on(routine r, const pages& memory, std::string_view text, const where& w = {}) {
    const std::string description = describe(r, text, w);
    switch (r) {
    case routine::count_length:
        return count_length_on(memory, text, w, description);
    case routine::copy_into:
        return copy_into_on(memory, text, w, description);
    case routine::upper_to_scratch:
        return upper_to_scratch_on(memory, text, w, description);
    case routine::upper_in_place:
        break;
    }
    return upper_in_place_on(memory, text, w, description);
}

// ---- The checks of one routine, cheapest and most telling first ----------------------------

// Thirty-one bytes that no routine treats alike: lowercase, uppercase, both neighbours of a to z,
// bytes above 0x7F, a per-cent sign.
constexpr std::string_view mixed_text = "az`{AZ@[ciao%s 0123\x7F\x80\xE8\xFF"
                                        "mondo!~?";
static_assert(mixed_text.size() == text_area_size - 1);

constexpr std::size_t longest = text_area_size - 1;

struct planned_call {
    std::string text;
    where w;
};

// The calls that check one routine, cheapest and most telling first: the empty text, every byte
// value alone, the texts that show each rule, every byte value at every position, every length
// at every alignment; then the texts that end before an inaccessible page, and read-only ones.
std::vector<planned_call> plan(routine r) {
    std::vector<planned_call> calls{{"", {}}};
    for (int byte = 1; byte <= 255; ++byte) {
        calls.push_back({std::string(1, static_cast<char>(byte)), {}});
    }
    const std::array rule_texts{"Ciao, mondo 123!"sv, "\x60\x61\x7A\x7B"sv, "CIAO, MONDO 123!"sv,
                                "perch\xE8 s\xEC"sv,  "%s %i %n"sv,         mixed_text};
    std::transform(rule_texts.begin(), rule_texts.end(), std::back_inserter(calls),
                   [](std::string_view text) {
                       return planned_call{std::string(text), {}};
                   });
    for (int first = 0; first < 255; ++first) {
        std::string text;
        for (std::size_t position = 0; position < longest; ++position) {
            text += static_cast<char>(1 + (first + position) % 255);
        }
        calls.push_back({text, {}});
    }
    // copy_into pairs each source alignment with each destination alignment, two lengths for
    // each pair; every length comes at every source alignment.
    for (std::size_t source_alignment = 0; source_alignment < 16; ++source_alignment) {
        for (std::size_t second = 0; second < 16; ++second) {
            for (std::size_t step = 0; step < 2; ++step) {
                const std::size_t length = (source_alignment + second + 16 * step) % 32;
                calls.push_back({std::string(mixed_text.substr(0, length)),
                                 {.source_alignment = source_alignment,
                                  .destination_alignment = r == routine::copy_into ? second : 0}});
            }
        }
    }
    if (r == routine::copy_into) {
        calls.push_back({"breve", {.older_text = "una stringa lunga, molto lunga"}});
    }
    if (r == routine::upper_to_scratch) {
        // Each length after a longer call: the tail of the longer copy must stay behind it.
        for (std::size_t length = 0; length < longest; ++length) {
            calls.push_back({std::string(mixed_text), {}});
            calls.push_back(
                {std::string("Ciao, mondo 123! Ciao, mondo 12"sv.substr(0, length)), {}});
        }
    }
    for (std::size_t length = 0; length <= longest; ++length) {
        calls.push_back(
            {std::string(mixed_text.substr(0, length)), {.source = placement::before_guard}});
    }
    if (r == routine::copy_into) {
        for (std::size_t length = 0; length <= longest; ++length) {
            calls.push_back({std::string(mixed_text.substr(0, length)),
                             {.destination = placement::before_guard}});
        }
    }
    // Read-only: a write of any byte faults, even one that writes back what was there.
    const std::string unchanged_by_case = upper_of(mixed_text);
    for (std::size_t length = 0; length <= longest; ++length) {
        calls.push_back({r == routine::upper_in_place ? unchanged_by_case.substr(0, length)
                                                      : std::string(mixed_text.substr(0, length)),
                         {.source = placement::read_only_before_guard}});
    }
    return calls;
}

fault first_fault(routine r, const pages& memory) {
    fault found;
    for (const planned_call& planned : plan(r)) {
        found = call_on(r, memory, planned.text, planned.w);
        if (found) {
            break;
        }
    }
    return found;
}

// What the child process runs for one routine; its last line is its verdict.
void check_in_this_process(std::string_view name) {
    const auto* const found = std::find(routine_names.begin(), routine_names.end(), name);
    if (found == routine_names.end()) {
        send_line("Fis not one of the four routines");
        return;
    }
    const pages memory{map_pages_before_guard(1), map_pages_before_guard(1),
                       map_pages_before_guard(1)};
    const fault f =
        first_fault(all_routines[static_cast<std::size_t>(found - routine_names.begin())], memory);
    send_line(f ? "FFAULT " + *f : "Fok");
}

// Names the fault from the last call the child announced, when it ended without a verdict.
std::string verdict(const child_outcome& outcome) {
    const std::string& line = outcome.last_line;
    if (!outcome.timed_out && line.starts_with('F')) {
        return line.substr(1);
    }
    if (!line.starts_with('P') || line.size() < 2) {
        return "FAULT crashed (" + outcome.ending + ") before its first call";
    }
    const std::string description = line.substr(2);
    if (outcome.timed_out) {
        return "FAULT did not return within " + std::to_string(quiet_limit.count()) +
               " seconds on " + description;
    }
    switch (line[1]) {
    case 'r':
        return "FAULT reads past the terminator: " + description;
    case 'w':
        return "FAULT writes past length + 1 bytes: " + description;
    case 's':
        return "FAULT writes to its source: " + description;
    case 'i':
        return "FAULT writes a byte that is not a to z: " + description;
    default:
        return "FAULT crashed (" + outcome.ending + ") on " + description;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && argv[1] == "--check"sv) {
        prepare_child_process();
        check_in_this_process(argv[2]);
        return 0;
    }
    if (argc != 1) {
        static_cast<void>(std::fprintf(
            stderr, "usage: %s\nChecks the linked routines; one line for each.\n", argv[0]));
        return 2;
    }
    bool all_ok = true;
    for (const routine r : all_routines) {
        const std::string line =
            verdict(run_in_child(name_of(r), check_in_this_process, quiet_limit));
        static_cast<void>(std::printf("%s %s\n", name_of(r).data(), line.c_str()));
        static_cast<void>(std::fflush(stdout));
        all_ok = all_ok && line == "ok";
    }
    return all_ok ? 0 : 1;
}
