// Which bytes beside an area no symbol holds: a table of layouts around an area of 32 bytes at
// 0x1000, with at most 16 bytes watched on either side.
#include "beside_area.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::uintptr_t area = 0x1000;

program_symbol sized(const char* name, std::uintptr_t address, std::size_t size) {
    return {name, address, size, program_symbol::kind::object};
}

// Size 0 stands for an unknown extent: the layouts below expect a label to hold the bytes up to
// the next symbol, or all that follows if there is none.
program_symbol label(const char* name, std::uintptr_t address) {
    return {name, address, 0, program_symbol::kind::label};
}

struct layout {
    const char* what;
    std::vector<program_symbol> symbols; // in the order of their addresses
    // Free bytes that touch the area on each side, counted outward to the nearest byte held. An
    // object of 2 bytes at area - 8 ends at area - 6 and leaves 6 in front; one at area + 40
    // leaves 40 - 32 = 8 behind.
    std::size_t before;
    std::size_t behind;
};

TEST(FreeBeside, WatchesOnlyBytesThatNoOtherSymbolHolds) {
    const std::vector<layout> layouts{
        {"no symbols at all", {}, 16, 16},
        {"the area alone, far from others",
         {sized("far", 0x800, 4), sized("area", area, 32), sized("later", 0x2000, 4)},
         16,
         16},
        {"a word 16 bytes in front, then padding",
         {sized("last_length", area - 16, 4), sized("area", area, 32)},
         12,
         16},
        {"a counter right behind", {sized("area", area, 32), sized("calls", area + 32, 4)}, 16, 0},
        {"a local area between two objects with padding",
         {sized("before", area - 8, 2), sized("area", area, 32), sized("after", area + 40, 4)},
         6,
         8},
        {"bare labels: the one in front holds up to the area",
         {label("last_length", area - 4), label("area", area), label("calls", area + 32)},
         0,
         0},
        {"a label in front whose next symbol lies behind the area holds the area: its own",
         {label("buffer", area - 8), label("after", area + 40)},
         16,
         8},
        {"an object holding the area and more is the area's own",
         {sized("area_and_more", area - 16, 64)},
         16,
         16},
        {"a label behind, with no symbol after it, holds what follows",
         {sized("area", area, 32), label("tail", area + 4 + 32)},
         16,
         4},
        {"the linker's place marks hold nothing",
         {label("__bss_start", area - 4), label("_edata", area - 4), sized("area", area, 32),
          label("_end", area + 32), label("__global_pointer$", area + 36)},
         16,
         16},
        {"a symbol starting inside the area is the area's own",
         {sized("area", area, 16), sized("rest", area + 16, 16), sized("calls", area + 34, 2)},
         16,
         2},
    };
    for (const layout& l : layouts) {
        // The expected margins in the table hold only for this size of 32 and this limit of 16.
        const free_margins free = free_beside(l.symbols, area, 32, 16);
        // All layouts share one test, so the message names the one that failed, and EXPECT lets
        // the rest still run.
        EXPECT_EQ(free.before, l.before) << l.what;
        EXPECT_EQ(free.behind, l.behind) << l.what;
    }
}

// With no neighbour on either side, the limit alone sets both margins: 3 here, where the same lone
// area gets 16 under the table's limit.
TEST(FreeBeside, NeverWatchesMoreThanAsked) {
    const free_margins free = free_beside({sized("area", area, 32)}, area, 32, 3);
    EXPECT_EQ(free.before, 3U);
    EXPECT_EQ(free.behind, 3U);
}

} // namespace
