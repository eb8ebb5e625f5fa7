#include "placement.h"

#include "platform.h"
#include "words.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Bytes no routine writes on its own: one around the texts, another around destinations, so
// that a text byte copied one place too far shows too.
constexpr char source_filler = static_cast<char>(0xC3);
constexpr char destination_marker = static_cast<char>(0xA5);

// Bytes watched on either side of a text or an area, where the memory allows.
constexpr std::size_t watched = 16;

// The work page holds a region for texts and, well behind it, one for destinations; a text or
// a destination starts at the same offset into its region, plus its alignment.
constexpr std::size_t region_size = 256;
constexpr std::size_t offset_in_region = 64;
constexpr std::size_t spare_region = 1024;
constexpr std::size_t destination_region = 2048;

// An area this far below the caller's frame lies on the stack: far more than any routine's
// frame, far less than the distance to any static storage. The stack grows down on every target,
// and static storage may lie right above it (qemu-user loads a 32-bit program just above its
// stack): above the frame, only the few frames of the calls between count.
constexpr std::uintptr_t stack_reach = std::uintptr_t{256} * 1024;
constexpr std::uintptr_t stack_reach_up = std::uintptr_t{4} * 1024;

placed place_in(char* page, place at, char* work_region, std::size_t alignment, std::size_t length,
                char filler) {
    if (at == place::work_page) {
        std::fill(work_region, work_region + region_size, filler);
        return {work_region + offset_in_region + alignment, watched, watched};
    }
    set_access(page, page_size(), page_access::read_write);
    std::fill(page, page + page_size(), filler);
    if (at == place::after_guard) {
        return {page, 0, watched};
    }
    return {page + page_size() - (length + 1), watched, 0};
}

} // namespace

pages map_checker_pages() {
    return {map_fenced_pages(1), map_fenced_pages(1), map_fenced_pages(1)};
}

void make_guards_readable(const pages& memory) {
    for (char* const page : {memory.work, memory.source_page, memory.destination_page}) {
        set_access(page - page_size(), page_size(), page_access::read);
        set_access(page + page_size(), page_size(), page_access::read);
    }
}

std::string_view window(const placed& area, std::size_t length) {
    return {area.start - area.before, area.before + length + 1 + area.after};
}

placed_call place_call(const pages& memory, const routine_row& row, const call_case& call) {
    const std::size_t length = call.text.size();
    placed_call placed_at;
    placed_at.source = place_in(memory.source_page, call.source, memory.work, call.source_alignment,
                                length, source_filler);
    std::copy(call.text.begin(), call.text.end(), placed_at.source.start);
    placed_at.source.start[length] = '\0';
    if (row.arguments == takes::destination_and_text) {
        if (call.destination == place::before_source) {
            // The destination's window is the text's own: one byte earlier, one byte longer.
            placed_at.destination = {placed_at.source.start - 1, watched - 1, watched + 1};
        } else {
            placed_at.destination = place_in(
                memory.destination_page, call.destination, memory.work + destination_region,
                call.destination_alignment, length, destination_marker);
            std::copy(call.older_text.begin(), call.older_text.end(), placed_at.destination.start);
        }
    }
    if (call.source == place::read_only) {
        set_access(memory.source_page, page_size(), page_access::read);
    }
    return placed_at;
}

char* spare_text_spot(const pages& memory) {
    return memory.work + spare_region;
}

bool on_the_stack(const char* area) {
    const char here = 0;
    const auto frame = reinterpret_cast<std::uintptr_t>(&here);
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    return start > frame ? start - frame < stack_reach_up : frame - start < stack_reach;
}

bool inside_checker_pages(const pages& memory, const char* area, std::size_t size) {
    const std::array checker_pages{memory.work, memory.source_page, memory.destination_page};
    return std::any_of(checker_pages.begin(), checker_pages.end(), [&](const char* page) {
        // Each page and the inaccessible ones either side of it.
        return area < page + 2 * page_size() && page - page_size() < area + size;
    });
}

std::size_t readable_behind(const char* area, std::size_t size, std::size_t at_most) {
    const auto last = reinterpret_cast<std::uintptr_t>(area) + size - 1;
    const std::uintptr_t page_end = last - last % page_size() + page_size();
    return std::min<std::uintptr_t>(at_most, page_end - (last + 1));
}

std::size_t readable_before(const char* area, std::size_t at_most) {
    return std::min<std::uintptr_t>(at_most, reinterpret_cast<std::uintptr_t>(area) % page_size());
}

std::string near_what(const routine_row& row, const call_case& call, const call_addresses& at,
                      std::uintptr_t address) {
    struct neighbour {
        std::uintptr_t start;
        std::size_t size;
        std::string inside; // "byte 3 of " + inside
        std::string_view before;
        std::string_view past;
    };
    const std::size_t length = call.text.size();
    const bool in_place = row.result_in == writes::text_in_place;
    std::vector<neighbour> neighbours{
        {at.text, length + 1,
         std::string(call.source == place::read_only ? "the read-only " : "the ") +
             (in_place ? "text" : "source"),
         "before the text", "past the terminator"}};
    if (at.destination != 0) {
        neighbours.push_back({at.destination, length + 1, "the destination",
                              "before the destination",
                              "past length + 1 bytes of the destination"});
    }
    std::string nearest;
    std::uintptr_t nearest_distance = page_size() + 1;
    for (const neighbour& n : neighbours) {
        std::uintptr_t distance = 0;
        std::string words;
        if (address >= n.start && address - n.start < n.size) {
            words = "byte " + std::to_string(address - n.start) + " of " + n.inside;
        } else if (address < n.start) {
            distance = n.start - address;
            words = byte_count(distance) + " " + std::string(n.before);
        } else {
            distance = address - (n.start + n.size) + 1;
            words = byte_count(distance) + " " + std::string(n.past);
        }
        if (distance < nearest_distance) {
            nearest_distance = distance;
            nearest = words;
        }
    }
    return nearest;
}
