#include "calls.h"

#include "beside_area.h"
#include "call_check.h"
#include "child.h"
#include "code_symbols.h"
#include "convention_check.h"
#include "placement.h"
#include "platform.h"
#include "reference.h"
#include "results.h"
#include "text_routines.h"
#include "words.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>

namespace {

using namespace std::string_view_literals;

constexpr std::size_t longest = text_area_size - 1;
// Bytes watched on either side of an own area, where they lie on its first and its last page.
constexpr std::size_t watched_beside_area = 16;

fault first_of(std::initializer_list<fault> faults) {
    const auto* const found =
        std::find_if(faults.begin(), faults.end(), [](const fault& f) { return f.has_value(); });
    return found != faults.end() ? *found : fault();
}

fault with_description(const fault& f, const std::string& description) {
    return f ? fault(*f + ": " + description) : fault();
}

// The address a routine gave back, as the trampoline hands it over.
const char* as_pointer(std::uintptr_t address) {
    return reinterpret_cast<const char*>(address); // NOLINT(performance-no-int-to-ptr)
}

std::uintptr_t as_number(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

std::size_t arguments_of(const routine_row& row) {
    return row.arguments == takes::destination_and_text ? 2 : 1;
}

// A call through the trampoline, its arguments drawn, ready to be made.
struct trampoline_call {
    call_check* check;
    const void* routine;
    std::uintptr_t first;
    std::uintptr_t second;
    std::uintptr_t result = 0;
};

void make_trampoline_call(void* context) {
    auto& call = *static_cast<trampoline_call*>(context);
    call.result = checked_call(call.check, call.routine, call.first, call.second);
}

// How the call went where it was single-stepped (see run_stepped): none where it was not.
using stepping_outcome = std::optional<stepped_call>;

// Calls the routine through the trampoline, with fresh values in the registers it must keep
// or may change, its system calls stopped; or, with `stepped`, single-stepped with the memory
// below its stack pointer overwritten, where what it does is known already from the call made
// before it.
std::uintptr_t call_through_trampoline(const routine_row& row, call_check& check,
                                       random_values& random, const placed_call& at,
                                       stepping_outcome* stepped = nullptr) {
    load_call_check(check, random);
    const std::uintptr_t text = as_number(at.source.start);
    trampoline_call call{&check, row.address, text, 0};
    if (row.arguments == takes::destination_and_text) {
        call.first = as_number(at.destination.start);
        call.second = text;
    } else {
        call.second = as_user_address(random.next());
    }
    if (stepped != nullptr) {
        check.single_step = 1;
        *stepped = run_stepped(make_trampoline_call, &call);
        return call.result;
    }
    stop_system_calls(true);
    make_trampoline_call(&call);
    stop_system_calls(false);
    return call.result;
}

call_addresses addresses_of(const routine_row& row, const placed_call& at) {
    return {as_number(row.address), as_number(at.source.start), as_number(at.destination.start)};
}

// The area-finding call's text, in a spot of its own beside the later call's.
placed_call place_area_finding_call(const pages& memory) {
    const call_case call = area_finding_call();
    placed_call at;
    at.source.start = spare_text_spot(memory);
    std::copy(call.text.begin(), call.text.end(), at.source.start);
    at.source.start[call.text.size()] = '\0';
    return at;
}

// A usable own area: not null, readable, not the caller's memory, not a stack frame.
fault area_fault(const pages& memory, const char* area) {
    if (area == nullptr) {
        return "gives back a null address";
    }
    if (on_the_stack(area)) {
        return "gives back an area on the stack (" + hex_value(as_number(area)) +
               "), not static storage of its own";
    }
    if (inside_checker_pages(memory, area, text_area_size)) {
        return "gives back an area inside the caller's memory (" + hex_value(as_number(area)) + ")";
    }
    if (!readable(area, text_area_size)) {
        return "gives back " + hex_value(as_number(area)) + ", which is not readable memory";
    }
    return {};
}

// An area's bytes and those watched on either side of it, copied with no allocation: the bytes
// beside it are other objects', perhaps the C library's, which an allocation between the copies
// before and after a call could change.
struct area_copy {
    std::array<char, watched_beside_area + text_area_size + watched_beside_area> bytes{};
    std::size_t front = 0; // how many of them lie before the area
    std::size_t size = 0;

    std::string_view view() const {
        return {bytes.data(), size};
    }
};

// The bytes watched beside an area: those on its first and its last page that no symbol of the
// program holds but the area's own; the student's data beside it is theirs to write.
free_margins watched_margins(const char* area) {
    const std::uintptr_t start = as_number(area);
    const std::uintptr_t from = start - std::min<std::uintptr_t>(start, watched_beside_area);
    const free_margins free =
        free_beside(symbols_around(from, start - from + text_area_size + watched_beside_area),
                    start, text_area_size, watched_beside_area);
    return {std::min(free.before, readable_before(area, watched_beside_area)),
            std::min(free.behind, readable_behind(area, text_area_size, watched_beside_area))};
}

// Those beside the area may be padding, which AddressSanitizer guards: here they are looked at
// and, around a call of the area's owner, set and put back, never used; byte by byte through
// volatile, which no compiler turns into a call of memcpy, which the sanitizer would check.
#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
area_copy
copy_of_area(const char* area, const free_margins& margins) {
    area_copy copy;
    copy.front = margins.before;
    copy.size = copy.front + text_area_size + margins.behind;
    const volatile char* const from = area - copy.front;
    for (std::size_t index = 0; index < copy.size; ++index) {
        copy.bytes[index] = from[index];
    }
    return copy;
}

// Writes the bytes beside the area: `marker` in each, or, with no marker, what `saved` holds.
// A write that leaves a byte as it was shows only against a marker it did not expect, so the
// owner's calls get them, and the bytes, another object's, are put back after each.
#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
void write_beside_area(std::uintptr_t area, const area_copy& saved, std::optional<char> marker) {
    volatile char* const to =
        reinterpret_cast<char*>(area - saved.front); // NOLINT(performance-no-int-to-ptr)
    for (std::size_t index = 0; index < saved.size; ++index) {
        if (index < saved.front || index >= saved.front + text_area_size) {
            to[index] = marker.value_or(saved.bytes[index]);
        }
    }
}

// A byte beside the area that a call changed, named from the area: "1 byte before its area",
// "1 byte past the end of its 32-byte area"; the one nearest the area first. `whose` is "its"
// or another routine's name with "'s".
fault beside_area_fault(const area_copy& before, const area_copy& after, std::string_view whose,
                        const std::string& description) {
    for (std::size_t distance = 1; distance <= watched_beside_area; ++distance) {
        const std::size_t in_front = before.front - std::min(before.front, distance);
        if (distance <= before.front && before.bytes[in_front] != after.bytes[in_front]) {
            return "writes " + byte_count(distance) + " before " + std::string(whose) +
                   " area: " + description;
        }
        const std::size_t behind = before.front + text_area_size + distance - 1;
        if (behind < before.size && before.bytes[behind] != after.bytes[behind]) {
            return "writes " + byte_count(distance) + " past the end of " + std::string(whose) +
                   " " + std::to_string(text_area_size) + "-byte area: " + description;
        }
    }
    return {};
}

// The area's bytes before and after a call, judged: the result and its terminator at its
// front, the bytes behind the terminator as before, none written beside its 32.
// A wrong byte in the area itself.
fault own_area_result_fault(const routine_row& row, const call_case& call, const area_copy& before,
                            const area_copy& after, const std::string& description) {
    const std::string expected = expected_after(before.view().substr(before.front, text_area_size),
                                                0, row.reference(call.text));
    return judge(expected, after.view().substr(after.front, text_area_size), 0, call.text,
                 own_area_faults, description);
}

// A destination one byte before the text: each byte the routine writes overwrites the text's
// byte before the one it copies. Copied front to back, the first byte is read before anything
// is written; a copy that begins at the terminator has overwritten it by the time it gets
// there. Only the first byte is judged, so that a forward copy in wider steps, which may read
// a byte it has already overwritten further on, is not taken for one that runs backwards.
fault order_fault(std::string_view before_call, std::string_view after_call, std::size_t before,
                  std::string_view text, const std::string& description) {
    const std::string expected = expected_after_moving_down(before_call, before, text.size());
    if (text.empty() || after_call[before] == expected[before]) {
        return {};
    }
    return judge(expected, after_call, before, text, order_faults, description);
}

// The own area of a routine that writes one, as the call before found it: null where that call
// gave back no usable area; and the marker written beside it for the later call, where the call
// before left its result there as it should (see write_beside_area).
struct own_area_watch {
    const char* area = nullptr;
    std::optional<char> marker;
};

// A call as made, for judging: where its text and destination lay and what they held before
// it, the own area watched, what it gave back, and the watched areas right before and right
// after it.
struct made_call {
    const routine_row* row = nullptr;
    const call_case* call = nullptr;
    std::string description;
    placed_call at;
    std::string text_before;
    std::string destination_before;
    own_area_watch own;
    std::uintptr_t result = 0;
    area_copy own_before;
    area_copy own_after;
    std::vector<area_copy> others_before; // in the order of call_setting::others_areas
    std::vector<area_copy> others_after;
};

// Puts the call's text and destination in place, and keeps what they hold before it.
made_call put_in_place(const routine_row& row, const call_case& call, const pages& memory) {
    made_call made;
    made.row = &row;
    made.call = &call;
    made.description = describe(row, call);
    made.at = place_call(memory, row, call);
    const std::size_t length = call.text.size();
    made.text_before = window(made.at.source, length);
    if (made.at.destination.start != nullptr) {
        made.destination_before = window(made.at.destination, length);
    }
    return made;
}

// The area-finding call, made before call `index` of an own area's routine. Where it left its
// result as it should, the bytes beside the area get markers for the later call, which change
// from call to call.
own_area_watch make_area_finding_call(const routine_row& row, std::size_t index,
                                      const pages& memory, call_check& check, random_values& random,
                                      bool with_markers) {
    const placed_call earlier = place_area_finding_call(memory);
    send(calling_line{true, index, addresses_of(row, earlier)});
    own_area_watch own;
    own.area = as_pointer(call_through_trampoline(row, check, random, earlier));
    if (area_fault(memory, own.area)) {
        own.area = nullptr;
        return own;
    }
    const std::string earlier_result = row.reference(area_finding_call().text) + '\0';
    const area_copy earlier_area = copy_of_area(own.area, free_margins{});
    if (with_markers &&
        earlier_area.view().substr(earlier_area.front, earlier_result.size()) == earlier_result) {
        own.marker = static_cast<char>(index % 2 == 0 ? 0x5A : 0xA5);
    }
    return own;
}

// Makes the call, with the watched areas copied right before and right after it and nothing in
// between that could change them: the vectors of copies have their room before the first.
void call_watching_areas(made_call& made, call_check& check, random_values& random,
                         const std::vector<watched_area>& others, stepping_outcome* stepped) {
    const char* const own = made.own.area;
    made.others_before.reserve(others.size());
    made.others_after.reserve(others.size());
    const free_margins own_margins = own != nullptr ? watched_margins(own) : free_margins();
    std::vector<free_margins> others_margins(others.size());
    std::transform(others.begin(), others.end(), others_margins.begin(),
                   [](const watched_area& other) { return watched_margins(other.area); });
    const area_copy own_saved = own != nullptr ? copy_of_area(own, own_margins) : area_copy();
    if (made.own.marker) {
        write_beside_area(as_number(own), own_saved, made.own.marker);
    }
    made.own_before = own != nullptr ? copy_of_area(own, own_margins) : area_copy();
    for (std::size_t index = 0; index < others.size(); ++index) {
        made.others_before.push_back(copy_of_area(others[index].area, others_margins[index]));
    }
    made.result = call_through_trampoline(*made.row, check, random, made.at, stepped);
    made.own_after = own != nullptr ? copy_of_area(own, own_margins) : area_copy();
    for (std::size_t index = 0; index < others.size(); ++index) {
        made.others_after.push_back(copy_of_area(others[index].area, others_margins[index]));
    }
    if (made.own.marker) {
        write_beside_area(as_number(own), own_saved, std::nullopt);
    }
}

// The length a counting routine gave back.
fault length_fault(const made_call& made) {
    const auto got = static_cast<std::int32_t>(static_cast<std::uint32_t>(made.result));
    const auto length = static_cast<std::int32_t>(made.call->text.size());
    if (made.row->result != gives_back::length || got == length) {
        return {};
    }
    return "gives " + std::to_string(got) + " instead of " + std::to_string(length) + ": " +
           made.description;
}

fault destination_fault(const made_call& made) {
    const call_case& call = *made.call;
    const placed& destination = made.at.destination;
    const std::string_view after = window(destination, call.text.size());
    if (call.destination == place::before_source) {
        return order_fault(made.destination_before, after, destination.before, call.text,
                           made.description);
    }
    return judge(
        expected_after(made.destination_before, destination.before, made.row->reference(call.text)),
        after, destination.before, call.text, destination_faults, made.description);
}

fault in_place_fault(const made_call& made) {
    const call_case& call = *made.call;
    const placed& text = made.at.source;
    return judge(expected_after(made.text_before, text.before, made.row->reference(call.text)),
                 window(text, call.text.size()), text.before, call.text, in_place_faults,
                 made.description);
}

// The area an own area's routine gave back: usable, and the one the call before gave back.
fault returned_area_fault(const made_call& made, const pages& memory) {
    const char* area = as_pointer(made.result);
    if (fault f = area_fault(memory, area)) {
        return with_description(f, made.description);
    }
    if (made.own.area != nullptr && area != made.own.area) {
        return "gives back another area (" + hex_value(as_number(area)) +
               ") than on the call before (" + hex_value(as_number(made.own.area)) +
               "): " + made.description;
    }
    return {};
}

// A write where the routine may not write: its text, unless it changes it in place or the
// destination overlaps it.
fault source_fault(const made_call& made) {
    const call_case& call = *made.call;
    if (made.row->result_in == writes::text_in_place || call.destination == place::before_source) {
        return {};
    }
    return judge(made.text_before, window(made.at.source, call.text.size()), made.at.source.before,
                 call.text, source_faults, made.description);
}

// Another routine's write inside an owner's area, or beside it.
fault others_area_fault(const made_call& made, const std::vector<watched_area>& others) {
    for (std::size_t watched = 0; watched < others.size(); ++watched) {
        const area_copy& before = made.others_before[watched];
        const area_copy& after = made.others_after[watched];
        const std::string owner_name(routine_table()[others[watched].owner].name);
        const std::string_view inside = before.view().substr(before.front, text_area_size);
        const auto differ =
            std::mismatch(inside.begin(), inside.end(), after.view().substr(after.front).begin());
        if (differ.first != inside.end()) {
            return "writes byte " + std::to_string(differ.first - inside.begin()) + " of " +
                   owner_name + "'s area, which only that routine may write: " + made.description;
        }
        if (fault f = beside_area_fault(before, after, owner_name + "'s", made.description)) {
            return f;
        }
    }
    return {};
}

// The first fault of a call made, and whether the markers beside its own area may be what made
// its result wrong.
struct judgement {
    fault found;
    bool markers_may_explain = false;
};

judgement judge_call(const made_call& made, const call_check& check, const call_setting& setting) {
    if (fault f = length_fault(made)) {
        return {f};
    }
    fault written;
    switch (made.row->result_in) {
    case writes::nothing:
        break;
    case writes::destination:
        written = destination_fault(made);
        break;
    case writes::own_area:
        if (fault f = returned_area_fault(made, *setting.memory)) {
            return {f};
        }
        if (made.own.area != nullptr) {
            written = own_area_result_fault(*made.row, *made.call, made.own_before, made.own_after,
                                            made.description);
            if (written && made.own.marker) {
                return {written, true};
            }
            if (!written) {
                written =
                    beside_area_fault(made.own_before, made.own_after, "its", made.description);
            }
        }
        break;
    case writes::text_in_place:
        written = in_place_fault(made);
        break;
    }
    return {first_of(
        {written, source_fault(made), others_area_fault(made, setting.others_areas),
         with_description(convention_fault(check, arguments_of(*made.row)), made.description)})};
}

// Call `index` made once, and judged; single-stepped where `stepped` is given.
judgement make_call_once(std::size_t row_index, std::size_t index, const call_case& call,
                         const call_setting& setting, bool with_markers,
                         stepping_outcome* stepped = nullptr) {
    const routine_row& row = routine_table()[row_index];
    call_check check{};
    random_values random(row_index, index);
    made_call made = put_in_place(row, call, *setting.memory);
    if (row.result_in == writes::own_area) {
        made.own = make_area_finding_call(row, index, *setting.memory, check, random, with_markers);
    }
    send(calling_line{false, index, addresses_of(row, made.at)});
    if (setting.made_again) {
        call_made_again();
    }
    call_watching_areas(made, check, random, setting.others_areas, stepped);
    if (stepped != nullptr && (*stepped)->crashed) {
        return {fault("crashed")};
    }
    return judge_call(made, check, setting);
}

// The call made once more single-stepped: the first text of the plan's rules, long enough for a
// routine to keep something below the stack pointer on the way; one, since every instruction
// of a stepped call traps.
bool stepped_too(const call_case& call) {
    return call.text == "Ciao, mondo 123!" && call.source == place::work_page &&
           call.destination == place::work_page && call.source_alignment == 0 &&
           call.destination_alignment == 0 && call.older_text.empty();
}

// The fault of data kept below the stack pointer, past any red zone: "keeps data below the
// stack pointer, where a signal handler overwrites it (at -4 from esp): move esp first".
std::string kept_below_words(const stack_below& layout, const stepped_call& stepped) {
    const std::string sp(layout.stack_pointer);
    std::string words = "keeps data below the stack pointer, where a signal handler overwrites it";
    if (stepped.kept_at) {
        words += " (at " + std::to_string(*stepped.kept_at) + " from " + sp;
        if (layout.red_zone != 0) {
            words += ", past the " + std::to_string(layout.red_zone) + "-byte red zone";
        }
        words += ")";
    }
    return words + ": move " + sp + " first";
}

// Where the call is one to step and the checker can: the call made again single-stepped with
// the memory below the stack pointer overwritten, and a fault where it then goes otherwise.
fault stepped_fault(std::size_t row, std::size_t index, const call_case& call,
                    const call_setting& setting) {
    const std::optional<stack_below> layout = stepped_calls();
    if (!layout || !stepped_too(call)) {
        return {};
    }
    stepping_outcome stepped;
    if (!make_call_once(row, index, call, setting, true, &stepped).found) {
        return {};
    }
    return kept_below_words(*layout, *stepped) + ": " + describe(routine_table()[row], call);
}

} // namespace

std::vector<call_case> plan(const routine_row& row) {
    const bool destination = row.arguments == takes::destination_and_text;
    std::vector<call_case> calls{{""}};
    for (int byte = 1; byte <= 255; ++byte) {
        calls.push_back({std::string(1, static_cast<char>(byte))});
    }
    const std::array rule_texts{"Ciao, mondo 123!"sv, "\x60\x61\x7A\x7B"sv, "CIAO, MONDO 123!"sv,
                                "perch\xE8 s\xEC"sv,  "%s %i %n"sv,         mixed_text};
    std::transform(rule_texts.begin(), rule_texts.end(), std::back_inserter(calls),
                   [](std::string_view text) { return call_case{std::string(text)}; });
    // Every byte value at every position.
    for (int first = 0; first < 255; ++first) {
        std::string text;
        for (std::size_t position = 0; position < longest; ++position) {
            text += static_cast<char>(1 + (first + position) % 255);
        }
        calls.push_back({text});
    }
    // Each text alignment with each destination alignment, two lengths for each pair; every
    // length comes at every text alignment.
    for (std::size_t text_alignment = 0; text_alignment < 16; ++text_alignment) {
        for (std::size_t second = 0; second < 16; ++second) {
            for (std::size_t step = 0; step < 2; ++step) {
                const std::size_t length = (text_alignment + second + 16 * step) % 32;
                calls.push_back({.text = std::string(mixed_text.substr(0, length)),
                                 .source_alignment = text_alignment,
                                 .destination_alignment = destination ? second : 0});
            }
        }
    }
    if (destination) {
        calls.push_back({.text = "breve", .older_text = "una stringa lunga, molto lunga"});
    }
    // Each length, at either edge of readable memory.
    const auto each_length = [&](place text_at, place destination_at,
                                 std::string_view text = mixed_text) {
        for (std::size_t length = 0; length <= longest; ++length) {
            calls.push_back({.text = std::string(text.substr(0, length)),
                             .source = text_at,
                             .destination = destination_at});
        }
    };
    each_length(place::before_guard, place::work_page);
    each_length(place::after_guard, place::work_page);
    if (destination) {
        each_length(place::work_page, place::before_guard);
        each_length(place::work_page, place::after_guard);
    }
    if (row.writes_in == order::front_to_back) {
        each_length(place::work_page, place::before_source);
    }
    // Read-only: a write of any byte faults, even one that writes back what was there. A routine
    // that changes its text in place gets texts it must leave as they are.
    const std::string unchanged = row.reference(mixed_text);
    each_length(place::read_only, place::work_page,
                row.result_in == writes::text_in_place ? unchanged : mixed_text);
    return calls;
}

std::string describe(const routine_row& row, const call_case& call) {
    const std::string text = text_words(call.text);
    switch (call.source) {
    case place::before_guard:
        return text + " ending right before an inaccessible page";
    case place::after_guard:
        return text + " starting right after an inaccessible page";
    case place::read_only:
        return text + (row.result_in == writes::text_in_place ? " (none of it to change)" : "") +
               " on a read-only page";
    case place::work_page:
    case place::before_source:
        break;
    }
    switch (call.destination) {
    case place::before_guard:
        return text + ", destination of " + byte_count(call.text.size() + 1) +
               " ending right before an inaccessible page";
    case place::after_guard:
        return text + ", destination starting right after an inaccessible page";
    case place::before_source:
        return text + ", destination one byte before the text";
    case place::work_page:
    case place::read_only:
        break;
    }
    std::string words = input_words(call.text);
    if (row.arguments == takes::destination_and_text &&
        (call.source_alignment != 0 || call.destination_alignment != 0)) {
        words += ", source at alignment " + std::to_string(call.source_alignment) +
                 ", destination at alignment " + std::to_string(call.destination_alignment);
    } else if (call.source_alignment != 0) {
        words += " at alignment " + std::to_string(call.source_alignment);
    }
    if (!call.older_text.empty()) {
        words += ", destination holding an older " + text_words(call.older_text);
    }
    return words;
}

call_case area_finding_call() {
    return {std::string(mixed_text)};
}

std::string describe_earlier(const routine_row& row, const call_case& later) {
    return input_words(area_finding_call().text) + ", made before the call on " +
           describe(row, later);
}

const char* find_owners_area(const pages& memory, std::size_t owner) {
    const routine_row& row = routine_table()[owner];
    const placed_call at = place_area_finding_call(memory);
    send(finding_area_line{owner});
    call_check check{};
    random_values random(owner, 0);
    const char* area = as_pointer(call_through_trampoline(row, check, random, at));
    return area_fault(memory, area) ? nullptr : area;
}

fault make_call(std::size_t row, std::size_t index, const call_case& call,
                const call_setting& setting) {
    const judgement first = make_call_once(row, index, call, setting, true);
    // A result wrong with markers beside the area may come of data the routine keeps there, a
    // case table say, which is its own to read: the same call once more with those bytes as they
    // were tells that apart from a wrong result.
    if (first.markers_may_explain) {
        return make_call_once(row, index, call, setting, false).found;
    }
    return first.found ? first.found : stepped_fault(row, index, call, setting);
}
