#pragma once

// What the parent and the child process say to each other, in one format: a line of fields
// parted by single blanks, the first a word that says what the line is. Numbers are decimal, or
// hexadecimal after "0x"; a field that may be empty is "-" then; free words, where a line has
// them, come last and run to its end. The parent hands the child a request (its argument); the
// child sends back lines as it goes, and the parent reads them.
//
//   check ROW CALL GUARDS [OWNER...]   the request: routine ROW's calls, or only call CALL ("-":
//                                      all); GUARDS "fenced" or "readable" (the inaccessible
//                                      pages made readable); each OWNER a row whose area the
//                                      calls watch
//   calling CALL ROUTINE TEXT DESTINATION           a call about to be made, with its addresses
//   calling-earlier CALL ROUTINE TEXT DESTINATION   the call on a longer text made before it
//   finding-area OWNER                 the owner is called to find its area, before the checks
//   ok                                 the verdict: no fault found
//   fault CALL WORDS...                the verdict: the first fault, found on call CALL
//   crash CODE INSTRUCTION ADDRESS ACCESS   what the fault handler saw: the signal or exception,
//                                      the instruction, the address touched ("-": none) and
//                                      the access, r, w or ?
//   cannot WORDS...                    the child cannot check, and says why

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a child process runs.
struct check_request {
    std::size_t row = 0;
    std::optional<std::size_t> only_call;    // none: all of the routine's calls
    bool readable_guards = false;            // the inaccessible pages made readable
    std::vector<std::size_t> watched_owners; // rows of the owners whose areas the calls watch

    bool operator==(const check_request&) const = default;
};

// The addresses of a call as the child announces them.
struct call_addresses {
    std::uintptr_t routine = 0;
    std::uintptr_t text = 0;
    std::uintptr_t destination = 0; // 0 when the routine takes none

    bool operator==(const call_addresses&) const = default;
};

struct calling_line {
    bool earlier = false; // the call on a longer text that comes first, for an own area
    std::size_t call = 0;
    call_addresses at;

    bool operator==(const calling_line&) const = default;
};

struct finding_area_line {
    std::size_t owner = 0;

    bool operator==(const finding_area_line&) const = default;
};

struct ok_line {
    bool operator==(const ok_line&) const = default;
};

struct fault_line {
    std::size_t call = 0;
    std::string words;

    bool operator==(const fault_line&) const = default;
};

struct crash_line {
    std::uintptr_t code = 0; // the signal, or the exception's code
    std::uintptr_t instruction = 0;
    std::optional<std::uintptr_t> address; // for a memory fault, the address it touched
    char access = '?';                     // 'r', 'w', or '?' where the platform does not say

    bool operator==(const crash_line&) const = default;
};

struct cannot_line {
    std::string why;

    bool operator==(const cannot_line&) const = default;
};

using child_line =
    std::variant<calling_line, finding_area_line, ok_line, fault_line, crash_line, cannot_line>;

// A line or a request read, or why it could not be.
template <typename read_type> struct reading {
    std::optional<read_type> value;
    std::string error; // empty when read
};

std::string request_text(const check_request& request);
reading<check_request> read_request(std::string_view text);

// A child's line, without its line feed, as read_line takes it.
std::string line_text(const child_line& line);
reading<child_line> read_line(std::string_view text);

// A line put together in fixed storage, with no allocation and no call that a signal handler
// may not make, for the fault handler's crash line; free words too long for it are cut short.
class line_writer {
  public:
    explicit line_writer(std::string_view kind);
    line_writer& number(std::uint64_t value);
    line_writer& hex_number(std::uint64_t value);
    line_writer& field(std::string_view word);
    // Free words, last: a line feed among them becomes a blank, so that the line stays one.
    line_writer& words(std::string_view text);
    // The line and its line feed.
    std::string_view line() const;
    std::string_view without_line_feed() const;

  private:
    void put(char byte);
    std::array<char, 4096> bytes_{};
    std::size_t size_ = 0; // the line feed after them not counted
};

// The lines a child's fault handler writes, with no allocation.
line_writer crash_line_writer(const crash_line& crash);
line_writer cannot_line_writer(std::string_view why);
