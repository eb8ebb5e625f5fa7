/*
 * Runs the text routines on fixed-size byte areas prefilled with a marker, then compares whole
 * areas, so a stray write behind the terminator fails a test just as a wrong letter does. One
 * table of texts feeds four parameterised tests, and a loop over byte values checks the case
 * mapping against a reference function. The last tests call a routine again over older text and
 * look at the bytes left behind it.
 */
#include "named_cases.h"
#include "reference.h"
#include "text_routines.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

using named_cases::PrintTo;

// A byte that no routine writes on its own, to show which bytes of an area were written.
constexpr char marker = static_cast<char>(0xA5);

using text_area = std::array<char, text_area_size>;

text_area marked_area() {
    text_area area;
    area.fill(marker);
    return area;
}

// The area holding text and its terminator, as written over a marked area.
text_area marked_area_holding(const std::string& text) {
    // The text must be shorter than the area: the copy has no bounds check, and the terminator
    // needs one byte more. Bytes after it keep the marker.
    text_area area = marked_area();
    std::copy(text.begin(), text.end(), area.begin());
    area[text.size()] = '\0';
    return area;
}

struct text_case {
    const char* name;
    std::string text;
    std::string upper;
};

// Defined before the table, which copies it during initialisation; in the other order the copy
// would read a string not yet constructed.
const std::string thirty_one_bytes = "abcdefghijklmnopqrstuvwxyz01234";

// In range_boundaries, 0x61 and 0x7A become 0x41 and 0x5A, while 0x60 and 0x7B, just outside a to
// z, stay.
const text_case text_cases[] = {
    {"empty", "", ""},
    {"sentence", "Ciao, mondo 123!", "CIAO, MONDO 123!"},
    {"range_boundaries", "\x60\x61\x7A\x7B", "\x60\x41\x5A\x7B"},
    {"already_uppercase", "CIAO, MONDO", "CIAO, MONDO"},
    {"accented_byte", "perch\xE8 s\xEC", "PERCH\xE8 S\xEC"},
    {"per_cent_signs", "%s %i %n", "%S %I %N"},
    {"full_area", thirty_one_bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
};

class RoutinesOnText : public testing::TestWithParam<text_case> {};

TEST_P(RoutinesOnText, CountLengthGivesTheBytesBeforeTheTerminator) {
    const text_area source = marked_area_holding(GetParam().text);
    EXPECT_EQ(count_length(source.data()), static_cast<std::int32_t>(GetParam().text.size()));
}

TEST_P(RoutinesOnText, CopyIntoWritesTheTextAndTerminatorOnly) {
    const text_area source = marked_area_holding(GetParam().text);
    // Marked like the source, so the areas match only if the bytes behind the terminator were
    // neither copied nor cleared.
    text_area destination = marked_area();
    copy_into(destination.data(), source.data());
    EXPECT_EQ(destination, source);
}

TEST_P(RoutinesOnText, UpperToScratchLeavesTheSourceAlone) {
    const text_area source = marked_area_holding(GetParam().text);
    const text_area before = source;
    const char* upper = upper_to_scratch(source.data());
    EXPECT_EQ(std::string(upper), GetParam().upper);
    // cppcheck-suppress knownConditionTrueFalse ; only if the routine keeps to its const
    EXPECT_EQ(source, before);
}

TEST_P(RoutinesOnText, UpperInPlaceChangesNothingBehindTheTerminator) {
    text_area text = marked_area_holding(GetParam().text);
    upper_in_place(text.data());
    EXPECT_EQ(text, marked_area_holding(GetParam().upper));
}

INSTANTIATE_TEST_SUITE_P(Texts, RoutinesOnText, testing::ValuesIn(text_cases),
                         named_cases::case_name);

// Only a to z change; every other byte value, the neighbours and 0x80 to 0xFF among them, stays.
TEST(CaseMap, EveryByteValueMapsAsOnlyAtoZChange) {
    // Starts at 1 because a zero byte would be the terminator itself, giving length 0 instead of
    // 1.
    for (int byte = 1; byte <= 255; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        text_area text = marked_area_holding(std::string(1, static_cast<char>(byte)));
        EXPECT_EQ(count_length(text.data()), 1);
        EXPECT_EQ(upper_to_scratch(text.data())[0], reference_upper(static_cast<char>(byte)));
        EXPECT_EQ(upper_to_scratch(text.data())[1], '\0');
        upper_in_place(text.data());
        EXPECT_EQ(text[0], reference_upper(static_cast<char>(byte)));
    }
}

TEST(UpperToScratch, ASecondCallOverwritesTheSameAreaAndLeavesTheOldTail) {
    char* first = upper_to_scratch("ciao, mondo");
    // Copied before the second call, which overwrites the characters that first points to.
    const std::string first_result(first);
    char* second = upper_to_scratch("ok");

    EXPECT_EQ(first_result, "CIAO, MONDO");
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::string(second), "OK");
    // "OK" and its terminator fill offsets 0 to 2, so offset 3 still holds the second O of "CIAO,
    // MONDO".
    EXPECT_EQ(std::string(second + 3), "O, MONDO");
}

TEST(UpperToScratch, AnEmptyTextWritesOnlyTheFirstByte) {
    char* area = upper_to_scratch("ciao");
    EXPECT_EQ(upper_to_scratch(""), area);
    EXPECT_EQ(area[0], '\0');
    EXPECT_EQ(std::string(area + 1), "IAO");
}

TEST(CopyInto, AShorterTextReplacesOnlyTheFrontOfAnOlderOne) {
    text_area destination = marked_area_holding("una stringa lunga");
    copy_into(destination.data(), "breve");
    EXPECT_EQ(std::string(destination.data()), "breve");
    // "breve" and its terminator take offsets 0 to 5; the older text survives from offset 6, the r
    // of "stringa".
    EXPECT_EQ(std::string(destination.data() + 6), "ringa lunga");
}

} // namespace
