#include "calls.h"

#include "call_check.h"
#include "child.h"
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

// Calls the routine through the trampoline, with the values for call `index`.
std::uintptr_t checked(const routine_row& row, call_check& check, random_values& random,
                       const placed_call& at) {
    load_call_check(check, random);
    const std::uintptr_t text = as_number(at.source.start);
    if (row.arguments == takes::destination_and_text) {
        return checked_call(&check, row.address, as_number(at.destination.start), text);
    }
    return checked_call(&check, row.address, text, random.next());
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

// Those beside the area may be padding, which AddressSanitizer guards: here they are looked at
// and, around a call of the area's owner, set and put back, never used; byte by byte through
// volatile, which no compiler turns into a call of memcpy, which the sanitizer would check.
#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
area_copy
copy_of_area(const char* area) {
    area_copy copy;
    copy.front = readable_before(area, watched_beside_area);
    copy.size =
        copy.front + text_area_size + readable_behind(area, text_area_size, watched_beside_area);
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
    if (row.front_to_back) {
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

const char* find_owners_area(const pages& memory) {
    const auto owner = area_owner();
    if (!owner) {
        return nullptr;
    }
    const routine_row& row = routine_table()[*owner];
    placed_call at;
    at.source.start = spare_text_spot(memory);
    std::copy(mixed_text.begin(), mixed_text.end(), at.source.start);
    at.source.start[mixed_text.size()] = '\0';
    send_message(message::finding_area, row.name);
    call_check check{};
    random_values random(*owner, 0);
    const char* area = as_pointer(checked(row, check, random, at));
    return area_fault(memory, area) ? nullptr : area;
}

fault make_call(std::size_t row_index, std::size_t index, const call_case& call,
                const call_setting& setting, bool with_markers) {
    const routine_row& row = routine_table()[row_index];
    const pages& memory = *setting.memory;
    const std::string description = describe(row, call);
    const std::size_t length = call.text.size();
    const placed_call at = place_call(memory, row, call);
    const std::string text_before(window(at.source, length));
    const std::string destination_before =
        at.destination.start != nullptr ? std::string(window(at.destination, length)) : "";
    call_check check{};
    random_values random(row_index, index);
    // An own area: one call before this one finds it, with a longer text, whose copy must stay
    // behind this call's terminator. Where that call wrote it, the area's pages take writes, and
    // the bytes beside it get markers, which change from call to call.
    const char* own_area = nullptr;
    std::optional<char> marker;
    if (row.result_in == writes::own_area) {
        placed_call earlier;
        earlier.source.start = spare_text_spot(memory);
        std::copy(mixed_text.begin(), mixed_text.end(), earlier.source.start);
        earlier.source.start[mixed_text.size()] = '\0';
        announce_call(message::calling_earlier, index,
                      {as_number(row.address), as_number(earlier.source.start), 0});
        own_area = as_pointer(checked(row, check, random, earlier));
        if (area_fault(memory, own_area)) {
            own_area = nullptr;
        } else {
            const std::string earlier_result = row.reference(mixed_text) + '\0';
            const area_copy earlier_area = copy_of_area(own_area);
            if (with_markers && earlier_area.view().substr(
                                    earlier_area.front, earlier_result.size()) == earlier_result) {
                marker = static_cast<char>(index % 2 == 0 ? 0x5A : 0xA5);
            }
        }
    }
    announce_call(
        message::calling, index,
        {as_number(row.address), as_number(at.source.start), as_number(at.destination.start)});
    // The areas right before and right after the call, with nothing in between.
    const char* const others_area = setting.others_area;
    const area_copy own_area_saved = own_area != nullptr ? copy_of_area(own_area) : area_copy();
    if (marker) {
        write_beside_area(as_number(own_area), own_area_saved, marker);
    }
    const area_copy own_area_before = own_area != nullptr ? copy_of_area(own_area) : area_copy();
    const area_copy others_area_before =
        others_area != nullptr ? copy_of_area(others_area) : area_copy();
    const std::uintptr_t result = checked(row, check, random, at);
    const area_copy own_area_after = own_area != nullptr ? copy_of_area(own_area) : area_copy();
    const area_copy others_area_after =
        others_area != nullptr ? copy_of_area(others_area) : area_copy();
    if (marker) {
        write_beside_area(as_number(own_area), own_area_saved, std::nullopt);
    }

    if (row.result == gives_back::length) {
        const auto got = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
        if (got != static_cast<std::int32_t>(length)) {
            return "gives " + std::to_string(got) + " instead of " + std::to_string(length) + ": " +
                   description;
        }
    }
    fault written;
    switch (row.result_in) {
    case writes::nothing:
        break;
    case writes::destination:
        written = call.destination == place::before_source
                      ? order_fault(destination_before, window(at.destination, length),
                                    at.destination.before, call.text, description)
                      : judge(expected_after(destination_before, at.destination.before,
                                             row.reference(call.text)),
                              window(at.destination, length), at.destination.before, call.text,
                              destination_faults, description);
        break;
    case writes::own_area: {
        const char* area = as_pointer(result);
        if (fault f = area_fault(memory, area)) {
            return with_description(f, description);
        }
        if (own_area != nullptr && area != own_area) {
            return "gives back another area (" + hex_value(as_number(area)) +
                   ") than on the call before (" + hex_value(as_number(own_area)) +
                   "): " + description;
        }
        if (own_area != nullptr) {
            written =
                own_area_result_fault(row, call, own_area_before, own_area_after, description);
            // A result wrong with markers beside the area may come of data the routine keeps
            // there, a case table say, which is its own to read: the same call once more with
            // those bytes as they were tells that apart from a wrong result.
            if (written && marker) {
                return make_call(row_index, index, call, setting, false);
            }
            if (!written) {
                written = beside_area_fault(own_area_before, own_area_after, "its", description);
            }
        }
        break;
    }
    case writes::text_in_place:
        written = judge(expected_after(text_before, at.source.before, row.reference(call.text)),
                        window(at.source, length), at.source.before, call.text, in_place_faults,
                        description);
        break;
    }
    const bool text_is_read_only =
        row.result_in != writes::text_in_place && call.destination != place::before_source;
    // Another routine's write inside the owner's area, or beside it.
    const std::string owner_name(routine_table()[area_owner().value_or(0)].name);
    const std::string_view others_before =
        others_area_before.view().substr(others_area_before.front, text_area_size);
    const auto differ =
        std::mismatch(others_before.begin(), others_before.end(),
                      others_area_after.view().substr(others_area_after.front).begin());
    const fault others_area_written =
        differ.first != others_before.end()
            ? "writes byte " + std::to_string(differ.first - others_before.begin()) + " of " +
                  owner_name + "'s area, which only that routine may write: " + description
            : beside_area_fault(others_area_before, others_area_after, owner_name + "'s",
                                description);
    return first_of({written,
                     text_is_read_only
                         ? judge(text_before, window(at.source, length), at.source.before,
                                 call.text, source_faults, description)
                         : fault(),
                     others_area_written,
                     with_description(convention_fault(check, arguments_of(row)), description)});
}
