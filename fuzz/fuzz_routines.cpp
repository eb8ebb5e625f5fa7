// The routines against plain reference loops, on any text of up to 31 bytes placed in a 32-byte
// area with canary bytes on both sides.
#include "reference.h"
#include "text_routines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char canary = 0xA5;
constexpr std::size_t canary_size = 16;

// An area of text_area_size bytes with canaries around it.
struct fenced_area {
    std::array<unsigned char, canary_size> before;
    std::array<char, text_area_size> area;
    std::array<unsigned char, canary_size> after;

    fenced_area() {
        before.fill(canary);
        after.fill(canary);
    }
    bool fences_intact() const {
        const auto is_canary = [](unsigned char byte) { return byte == canary; };
        return std::all_of(before.begin(), before.end(), is_canary) &&
               std::all_of(after.begin(), after.end(), is_canary);
    }
};

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text is the input up to its first zero byte, 31 bytes at most; what follows it fills
    // the destination areas beforehand, to show which of their bytes a routine wrote.
    const std::size_t length =
        std::min({size, text_area_size - 1,
                  static_cast<std::size_t>(std::find(data, data + size, 0) - data)});
    fenced_area source;
    source.area.fill('\x7F');
    std::copy(data, data + length, source.area.begin());
    source.area[length] = '\0';
    const auto original = source.area;

    fenced_area destination;
    destination.area.fill('\x11');
    for (std::size_t index = length; index < size && index - length < text_area_size; ++index) {
        destination.area[index - length] = static_cast<char>(data[index]);
    }
    const auto destination_before = destination.area;

    check(count_length(source.area.data()) == static_cast<std::int32_t>(length));

    copy_into(destination.area.data(), source.area.data());
    check(std::equal(original.begin(), original.begin() + length + 1, destination.area.begin()));
    check(std::equal(destination_before.begin() + length + 1, destination_before.end(),
                     destination.area.begin() + length + 1));
    check(destination.fences_intact());

    const char* upper = upper_to_scratch(source.area.data());
    check(source.area == original);
    for (std::size_t index = 0; index < length; ++index) {
        check(upper[index] == reference_upper(original[index]));
    }
    check(upper[length] == '\0');

    upper_in_place(source.area.data());
    for (std::size_t index = 0; index < text_area_size; ++index) {
        check(source.area[index] ==
              (index < length ? reference_upper(original[index]) : original[index]));
    }
    check(source.fences_intact());
    return 0;
}
