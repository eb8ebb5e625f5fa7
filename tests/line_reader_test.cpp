/*
 * These tests give read_line a stream with known bytes and check both sides of its work: what it
 * writes into the area and what it leaves in the stream. The table cases run on a temporary file,
 * with the area and the guard behind it filled with a marker beforehand, so that a stray write
 * shows. Outside Windows, a further test feeds a non-blocking pipe from a second thread, where a
 * read can find nothing although the input has not ended.
 */
#include "console.h"
#include "named_cases.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#ifndef _WIN32
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#endif

namespace {

using named_cases::PrintTo;

using namespace std::string_literals;

// None of the inputs contains this byte, so a marker that is still there means that nothing was
// written over it.
constexpr char marker = static_cast<char>(0xA5);

struct file_closer {
    void operator()(std::FILE* file) const {
        EXPECT_EQ(std::fclose(file), 0);
    }
};
using file_pointer = std::unique_ptr<std::FILE, file_closer>;

// tmpfile opens in binary mode, so "\r\n" reaches read_line unchanged on every platform. The
// rewind is also what allows reading after writing on the same stream.
file_pointer stream_of(const std::string& bytes) {
    file_pointer file(std::tmpfile());
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    std::rewind(file.get());
    return file;
}

std::string rest_of(std::FILE* file) {
    std::string rest;
    // An int, so that a byte 0xFF is not mistaken for EOF.
    for (int byte = std::getc(file); byte != EOF; byte = std::getc(file)) {
        rest += static_cast<char>(byte);
    }
    return rest;
}

// Guard bytes behind the area show a write past its end.
struct guarded_area {
    // The guard follows without padding, both being arrays of char.
    char area[text_area_size];
    std::array<char, 16> guard;
};

// One input and its expected split between the area and the stream.
struct line_case {
    const char* name;
    std::string input;
    std::string stored; // the bytes written into the area, terminator included
    std::string left;   // what stays in the stream for the next reader
};

// 26 letters and 5 digits: with the terminator, the longest text the area takes. Both strings must
// stand above line_cases, which is initialised from them in order of definition.
const std::string thirty_one = "abcdefghijklmnopqrstuvwxyz01234";
const std::string forty = thirty_one + "567890ABC";

// In the cut line, 31 of the 40 bytes are stored, the other 9 and the line feed are dropped, and
// "next" stays. Forty carriage returns would overfill the area if they were counted.
const line_case line_cases[] = {
    {"one_line", "ciao\n", "ciao\0"s, ""},
    {"stops_at_the_first_line_feed", "ciao\nmondo\n", "ciao\0"s, "mondo\n"},
    {"crlf_line_end", "ciao\r\n", "ciao\0"s, ""},
    {"carriage_returns_anywhere", "\rci\r\rao\r\n", "ciao\0"s, ""},
    {"empty_line", "\nmondo", "\0"s, "mondo"},
    {"no_input_at_all", "", "\0"s, ""},
    {"last_line_without_line_feed", "ciao", "ciao\0"s, ""},
    {"exactly_31_bytes", thirty_one + "\n", thirty_one + "\0"s, ""},
    {"longer_line_cut_and_rest_discarded", forty + "\nnext", thirty_one + "\0"s, "next"},
    {"longer_last_line", forty, thirty_one + "\0"s, ""},
    {"carriage_returns_do_not_count", std::string(40, '\r') + "ab\n", "ab\0"s, ""},
    {"bytes_above_0x7f_kept", "perch\xC3\xA9\n", "perch\xC3\xA9\0"s, ""},
    {"zero_byte_kept_where_it_stands", "ab\0cd\n"s, "ab\0cd\0"s, ""},
};

class ReadLine : public testing::TestWithParam<line_case> {};

TEST_P(ReadLine, StoresTheLineAndConsumesItWhole) {
    const line_case& line = GetParam();
    file_pointer input = stream_of(line.input);
    guarded_area target{};
    std::fill(std::begin(target.area), std::end(target.area), marker);
    target.guard.fill(marker);

    read_line(target.area, input.get());

    // Compared by length and not as a C string, because a stored zero byte may stand in the
    // middle, as in "ab\0cd".
    EXPECT_EQ(std::string(target.area, line.stored.size()), line.stored);
    // The area behind the terminator must stay as it was: read_line may not pad it.
    for (std::size_t index = line.stored.size(); index < text_area_size; ++index) {
        EXPECT_EQ(target.area[index], marker) << "byte " << index << " was written";
    }
    for (char byte : target.guard) {
        EXPECT_EQ(byte, marker) << "a byte past the area was written";
    }
    EXPECT_EQ(rest_of(input.get()), line.left);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadLine, testing::ValuesIn(line_cases), named_cases::case_name);

#ifndef _WIN32

// A pipe left non-blocking, whose line comes in pieces, late: "nothing yet" is no end of input.
TEST(ReadLineFromNonBlockingInput, WaitsForTheWholeLine) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The flags already set are read first and kept; O_NONBLOCK is only added.
    ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    file_pointer input(fdopen(ends[0], "r"));
    ASSERT_NE(input, nullptr);
    // The first piece comes after 50 ms, so read_line normally meets an empty pipe first, and
    // again in the middle of the word.
    std::thread writer([end = ends[1]] {
        for (const std::string piece : {"ci", "ao\n", "next"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(write(end, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        }
        close(end);
    });
    char area[text_area_size];

    read_line(area, input.get());
    // Joined before `input` is closed, as the writer may still be sending "next" and would then
    // write to a pipe without a reader.
    writer.join();

    EXPECT_STREQ(area, "ciao");
}

#endif

} // namespace
