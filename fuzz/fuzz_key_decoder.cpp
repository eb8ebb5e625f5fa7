// The key decoder on any byte sequence, with pauses longer than the key window anywhere in it:
// the code is always one read_key may give, -1 only when no byte came at all, and once the
// source has said that nothing came in time or that it failed, the decoder asks it nothing more.
// Only the first byte is awaited without limit; every later one within the key window.
#include "key_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

struct fuzzed_keyboard final : key_byte_source {
    std::vector<std::uint8_t> bytes;
    std::uint64_t pause_before; // bit i % 64: a pause comes before byte i
    std::size_t sent = 0;
    std::size_t requests = 0;
    bool paused = false;
    bool said_nothing_more = false;

    int next_byte(std::chrono::milliseconds timeout) override {
        check(!said_nothing_more);
        const bool waits_without_limit = timeout == wait_without_limit;
        check(waits_without_limit == (requests == 0));
        check(waits_without_limit || timeout == key_sequence_window);
        ++requests;
        if (sent == bytes.size()) {
            said_nothing_more = true;
            return waits_without_limit ? source_failed : no_byte_in_time;
        }
        if (!paused && ((pause_before >> (sent % 64)) & 1U) != 0) {
            paused = true;
            if (!waits_without_limit) {
                said_nothing_more = true;
                return no_byte_in_time;
            }
        }
        paused = false;
        return bytes[sent++];
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    fuzzed_keyboard keyboard;
    keyboard.pause_before = provider.ConsumeIntegral<std::uint64_t>();
    keyboard.bytes = provider.ConsumeRemainingBytes<std::uint8_t>();

    const int code = decode_key(keyboard);

    check(code >= -1 && code <= 255);
    check((code == -1) == keyboard.bytes.empty());
    check(keyboard.sent <= keyboard.bytes.size());
    return 0;
}
