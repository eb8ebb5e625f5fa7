// The line reader on any byte stream: it writes no more than its area, always terminates the
// text, keeps no carriage return, and consumes the whole first line however long.
#include "console.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char canary = static_cast<char>(0xA5);

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        return 0;
    }

    struct {
        char area[text_area_size];
        std::array<char, 16> fence;
    } target;
    std::fill(std::begin(target.area), std::end(target.area), canary);
    target.fence.fill(canary);

    read_line(target.area, stream);
    const long consumed = std::ftell(stream);
    check(std::fclose(stream) == 0);

    const auto* line_end = std::find(data, data + size, '\n');
    const std::size_t line_size = static_cast<std::size_t>(line_end - data);
    const std::size_t expected_consumed = line_end == data + size ? size : line_size + 1;
    check(consumed == static_cast<long>(expected_consumed));

    // The reference: the line's bytes without carriage returns, the first 31 of them.
    std::array<char, text_area_size> expected{};
    std::size_t kept = 0;
    for (const auto* byte = data; byte != line_end && kept < text_area_size - 1; ++byte) {
        if (*byte != '\r') {
            expected[kept++] = static_cast<char>(*byte);
        }
    }
    check(std::equal(expected.begin(), expected.begin() + kept + 1, std::begin(target.area)));
    check(std::all_of(std::begin(target.area) + kept + 1, std::end(target.area),
                      [](char byte) { return byte == canary; }));
    check(std::all_of(target.fence.begin(), target.fence.end(),
                      [](char byte) { return byte == canary; }));
    return 0;
}
