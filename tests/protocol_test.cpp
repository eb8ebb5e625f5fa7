/*
 * Checks that protocol lines and check requests survive being written and read, and that malformed
 * ones are refused with a reason. Tables of named cases feed the parameterized tests: child lines
 * make a round trip, broken texts are searched for the expected part of their error, and requests
 * are compared with their exact text. A round trip alone would accept a format changed in writer
 * and reader alike, so some child lines are also held to exact text. The last test covers a writer
 * with bounded storage.
 */
#include "named_cases.h"
#include "protocol.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using named_cases::PrintTo;

// The widest value an address field can hold, so a truncation on the way out or back shows up as a
// mismatch.
constexpr auto largest = std::numeric_limits<std::uintptr_t>::max();

struct line_case {
    const char* name;
    child_line line;
};

// The fault address is a real 0, which must stay distinct from the absent address of
// crash_without_address.
crash_line memory_crash() {
    crash_line crash;
    crash.code = 11;
    crash.instruction = largest;
    crash.address = 0;
    crash.access = 'w';
    return crash;
}

// Address and access keep their defaults, which are written as "-" and "?". The code is above
// 0x7fffffff, so it would not survive a signed 32-bit field unchanged.
crash_line crash_without_address() {
    crash_line crash;
    crash.code = 0xC000001D;
    crash.instruction = 0x401000;
    return crash;
}

// The free words hold blanks, colons, commas and parentheses, so they must be read to the end of
// the line and not split into fields.
const line_case line_cases[] = {
    {"calling", calling_line{false, 1029, {0x401000, largest, 0}}},
    {"calling_earlier", calling_line{true, 0, {1, 2, 3}}},
    {"finding_area", finding_area_line{2}},
    {"ok", ok_line{}},
    {"fault_of_many_words", fault_line{7, "writes 1 byte past the end of its 32-byte area: input "
                                          "(0 bytes), expected 00, got a5"}},
    {"crash_on_memory", memory_crash()},
    {"crash_without_address", crash_without_address()},
    {"cannot_with_colon_and_blanks", cannot_line{"mmap: Cannot allocate memory"}},
};

class EachLine : public testing::TestWithParam<line_case> {};

// A line feed inside the text would split one message into two. The assertion on the value stops
// the test before an empty result is dereferenced.
TEST_P(EachLine, ReadsBackAsWritten) {
    const std::string text = line_text(GetParam().line);
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    const reading<child_line> read = read_line(text);
    ASSERT_TRUE(read.value) << text << ": " << read.error;
    EXPECT_EQ(*read.value, GetParam().line) << text;
}

INSTANTIATE_TEST_SUITE_P(Protocol, EachLine, testing::ValuesIn(line_cases), named_cases::case_name);

// Call numbers are decimal; addresses and the crash code are lower-case hexadecimal with 0x, and a
// zero address is written 0x0.
TEST(Protocol, WritesTheLinesTheFormatNames) {
    EXPECT_EQ(line_text(calling_line{true, 12, {0x10, 0x20, 0}}),
              "calling-earlier 12 0x10 0x20 0x0");
    EXPECT_EQ(line_text(crash_without_address()), "crash 0xc000001d 0x401000 - ?");
    EXPECT_EQ(line_text(fault_line{3, "gives 2 instead of 1: input \"a\" (61, 1 byte)"}),
              "fault 3 gives 2 instead of 1: input \"a\" (61, 1 byte)");
}

struct malformed_case {
    const char* name;
    std::string text;
    std::string error; // a part of the reason given
};

// calling takes four numbers: "calling 3 0x10 0x20" stops at 3 of 4, and a fifth is refused as
// well. Exactly one blank separates fields, so a double blank leaves an empty field that is no
// number, and the blank after "ok " already counts as a field.
const malformed_case malformed_lines[] = {
    {"empty", "", "no line starts with \"\""},
    {"unknown_kind", "hello 1 2", "no line starts with \"hello\""},
    {"calling_short", "calling 3 0x10 0x20", "calling: 3 of 4 numbers"},
    {"calling_not_a_number", "calling 3 0x10 0xzz 0", "\"0xzz\" is not a number"},
    {"calling_extra_field", "calling 3 0x10 0x20 0 9", "calling: more fields than it takes"},
    {"calling_earlier_short", "calling-earlier 3", "calling-earlier: 1 of 4 numbers"},
    {"negative_number", "finding-area -1", "\"-1\" is not a number"},
    {"ok_with_a_field", "ok 1", "ok: more fields than it takes"},
    {"ok_with_a_trailing_blank", "ok ", "ok: more fields than it takes"},
    {"fault_without_words", "fault 2", "fault: no words"},
    {"fault_call_not_a_number", "fault two words", "\"two\" is not a number"},
    {"crash_without_access", "crash 0xb 0x10 0x20", "crash: no address or no access"},
    {"crash_unknown_access", "crash 0xb 0x10 0x20 x", "access \"x\" is not r, w or ?"},
    {"crash_address_not_a_number", "crash 0xb 0x10 there r", "\"there\" is not a number"},
    {"cannot_without_words", "cannot", "cannot: no words"},
    {"double_blank", "calling 3  0x10 0x20 0", "\"\" is not a number"},
};

class EachMalformedLine : public testing::TestWithParam<malformed_case> {};

TEST_P(EachMalformedLine, IsRejectedWithItsReason) {
    const reading<child_line> read = read_line(GetParam().text);
    EXPECT_FALSE(read.value);
    EXPECT_NE(read.error.find(GetParam().error), std::string::npos) << read.error;
}

INSTANTIATE_TEST_SUITE_P(Protocol, EachMalformedLine, testing::ValuesIn(malformed_lines),
                         named_cases::case_name);

struct request_case {
    const char* name;
    check_request request;
    std::string text;
};

check_request request_of(std::size_t row, std::optional<std::size_t> only_call, bool readable,
                         std::vector<std::size_t> owners) {
    check_request request;
    request.row = row;
    request.only_call = only_call;
    request.readable_guards = readable;
    request.watched_owners = std::move(owners);
    return request;
}

// The dash means no single call is chosen, where 412 picks one. Watched owners follow the guards,
// and an empty list adds nothing, not even a trailing blank.
const request_case request_cases[] = {
    {"all_calls", request_of(0, std::nullopt, false, {}), "check 0 - fenced"},
    {"one_call_readable", request_of(1, 412, true, {}), "check 1 412 readable"},
    {"watching_two_owners", request_of(3, std::nullopt, false, {2, 4}), "check 3 - fenced 2 4"},
};

class EachRequest : public testing::TestWithParam<request_case> {};

// The reader is given the table's text and not the writer's output, so an error in either one
// fails by itself.
TEST_P(EachRequest, IsWrittenAsTheFormatSaysAndReadBack) {
    EXPECT_EQ(request_text(GetParam().request), GetParam().text);
    const reading<check_request> read = read_request(GetParam().text);
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(*read.value, GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(Protocol, EachRequest, testing::ValuesIn(request_cases),
                         named_cases::case_name);

// The word "all" is refused as a call, because all calls are asked for with a dash.
TEST(Protocol, RejectsMalformedRequestsWithTheirReason) {
    const std::pair<std::string, std::string> malformed[] = {
        {"", "not a check request"},
        {"copy_into:412", "not a check request"},
        {"check 1", "check: no row, call or guards"},
        {"check one - fenced", "row \"one\" is not a number"},
        {"check 1 all fenced", "call \"all\" is not a number"},
        {"check 1 - open", "guards \"open\" are neither fenced nor readable"},
        {"check 1 - fenced x", "owner \"x\" is not a number"},
    };
    // These cases have no names, so each failure message carries the text that was read.
    for (const auto& [text, error] : malformed) {
        const reading<check_request> read = read_request(text);
        EXPECT_FALSE(read.value) << text;
        EXPECT_NE(read.error.find(error), std::string::npos) << text << ": " << read.error;
    }
}

// The fault handler's writer cuts free words short rather than write past its storage, and
// keeps the line one line.
TEST(Protocol, WriterKeepsOneLineWithinItsStorage) {
    const std::string long_words(10000, 'a');
    const line_writer writer = cannot_line_writer(long_words + "\nsecond line");
    const std::string_view line = writer.line();
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // The finished line is shorter than the words passed in, which proves that they were cut.
    EXPECT_LT(line.size(), long_words.size());
    const reading<child_line> read = read_line(writer.without_line_feed());
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_TRUE(std::holds_alternative<cannot_line>(*read.value));
    // The long words were cut before their line feed was reached, so this short case shows that a
    // line feed inside the words becomes a blank.
    EXPECT_EQ(line_text(cannot_line{"one\ntwo"}), "cannot one two");
}

} // namespace
