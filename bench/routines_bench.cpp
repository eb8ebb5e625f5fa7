// Each chosen routine at the text lengths the dialogue meets, beside the project's C++ version
// and the C library doing the same job.
#include "text_routines.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstring>

// The project's C++ routines under names of their own, built into this program beside the chosen
// ones, which may be the same; and the same code once more at another address.
extern "C" {
std::int32_t cpp_count_length(const char* text);
void cpp_copy_into(char* destination, const char* source);
char* cpp_upper_to_scratch(const char* source);
void cpp_upper_in_place(char* text);
std::int32_t again_count_length(const char* text);
void again_copy_into(char* destination, const char* source);
char* again_upper_to_scratch(const char* source);
void again_upper_in_place(char* text);
}

namespace {

using text_area = std::array<char, text_area_size>;

text_area text_of_length(benchmark::State& state) {
    text_area text{};
    const auto length = static_cast<std::size_t>(state.range(0));
    for (std::size_t index = 0; index < length; ++index) {
        text[index] = static_cast<char>('a' + index % 26);
    }
    return text;
}

// Runs `job` on a text of the benchmark's length and reports bytes per second.
template <typename Job> void measure(benchmark::State& state, Job job) {
    text_area text = text_of_length(state);
    text_area destination{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        job(destination.data(), text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Each routine's benchmark takes the routine as a template argument, so that the chosen version
// and the C++ one are called alike and directly.
template <std::int32_t (*count)(const char*)> void count_length_bench(benchmark::State& state) {
    measure(state, [](char*, const char* text) { benchmark::DoNotOptimize(count(text)); });
}

void strlen_bench(benchmark::State& state) {
    measure(state, [](char*, const char* text) { benchmark::DoNotOptimize(std::strlen(text)); });
}

template <void (*copy)(char*, const char*)> void copy_into_bench(benchmark::State& state) {
    measure(state, [](char* destination, const char* text) { copy(destination, text); });
}

// strcpy is unbounded, as copy_into is by design: the comparison is the point.
void strcpy_bench(benchmark::State& state) {
    measure(state, [](char* destination, const char* text) {
        std::strcpy(destination, text); // NOLINT(clang-analyzer-security.insecureAPI.strcpy)
    });
}

template <char* (*upper)(const char*)> void upper_to_scratch_bench(benchmark::State& state) {
    measure(state, [](char*, const char* text) { benchmark::DoNotOptimize(upper(text)); });
}

// What a caller would write with the C library: a copy through toupper.
void toupper_copy_bench(benchmark::State& state) {
    measure(state, [](char* destination, const char* text) {
        std::size_t index = 0;
        for (; text[index] != '\0'; ++index) {
            destination[index] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(text[index])));
        }
        destination[index] = '\0';
    });
}

// The text turns uppercase on the first call and stays so: from then on the loop reads every
// byte and writes none, as it does for an uppercase text.
template <void (*upper)(char*)> void upper_in_place_bench(benchmark::State& state) {
    measure(state, [](char*, const char* text) { upper(const_cast<char*>(text)); });
}

void toupper_in_place_bench(benchmark::State& state) {
    measure(state, [](char*, const char* text) {
        char* bytes = const_cast<char*>(text);
        for (std::size_t index = 0; bytes[index] != '\0'; ++index) {
            bytes[index] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[index])));
        }
    });
}

} // namespace

#define AT_DIALOGUE_LENGTHS Arg(0)->Arg(1)->Arg(16)->Arg(31)
// The C library's benchmarks are named for the routine they stand beside, as bench.sh reads them.
BENCHMARK_TEMPLATE(count_length_bench, count_length)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(count_length_bench, cpp_count_length)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(count_length_bench, again_count_length)->AT_DIALOGUE_LENGTHS;
BENCHMARK(strlen_bench)->Name("strlen_bench<library_count_length>")->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(copy_into_bench, copy_into)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(copy_into_bench, cpp_copy_into)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(copy_into_bench, again_copy_into)->AT_DIALOGUE_LENGTHS;
BENCHMARK(strcpy_bench)->Name("strcpy_bench<library_copy_into>")->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(upper_to_scratch_bench, upper_to_scratch)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(upper_to_scratch_bench, cpp_upper_to_scratch)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(upper_to_scratch_bench, again_upper_to_scratch)->AT_DIALOGUE_LENGTHS;
BENCHMARK(toupper_copy_bench)
    ->Name("toupper_copy_bench<library_upper_to_scratch>")
    ->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(upper_in_place_bench, upper_in_place)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(upper_in_place_bench, cpp_upper_in_place)->AT_DIALOGUE_LENGTHS;
BENCHMARK_TEMPLATE(upper_in_place_bench, again_upper_in_place)->AT_DIALOGUE_LENGTHS;
BENCHMARK(toupper_in_place_bench)
    ->Name("toupper_in_place_bench<library_upper_in_place>")
    ->AT_DIALOGUE_LENGTHS;
