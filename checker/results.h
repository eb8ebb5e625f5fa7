#pragma once

// Judging the bytes a call left against the bytes it should have left.

#include "calls.h"

#include <cstddef>
#include <string>
#include <string_view>

// How a wrong byte is named, by where it lies from the text or area the routine was to write.
struct fault_words {
    std::string_view before;
    std::string_view in_text; // empty: "maps 0x7a to ..." or "copies 0x61 as ..." byte by byte
    std::string_view terminator;
    std::string_view after;
    bool case_mapped;
};

inline constexpr fault_words destination_faults{"writes before the destination", "",
                                                "does not write the terminator",
                                                "writes past length + 1 bytes", false};
inline constexpr fault_words own_area_faults{"", "", "does not write the terminator",
                                             "writes past length + 1 bytes", true};
inline constexpr fault_words in_place_faults{"writes before the text", "", "changes the terminator",
                                             "writes past the terminator", true};
inline constexpr fault_words source_faults{"writes to its source", "writes to its source",
                                           "writes to its source", "writes to its source", false};
// A copy that does not run front to back, byte by byte, shown by a destination one byte before
// the text.
inline constexpr std::string_view not_front_to_back = "copies the last bytes first";
inline constexpr fault_words order_faults{not_front_to_back, not_front_to_back, not_front_to_back,
                                          not_front_to_back, false};

// Compares the watched bytes after a call (`got`) with what they should hold; `before` bytes
// of them lie ahead of the text or area, whose result was made from `text`.
fault judge(std::string_view expected, std::string_view got, std::size_t before,
            std::string_view text, const fault_words& words, const std::string& description);

// The watched bytes as they should be after a call: as before it, with `result` and its
// terminator written `before` bytes in.
std::string expected_after(std::string_view before_call, std::size_t before,
                           std::string_view result);

// The watched bytes after a front-to-back copy of `length` + 1 bytes from one byte further on
// to `before` bytes in.
std::string expected_after_moving_down(std::string_view before_call, std::size_t before,
                                       std::size_t length);
