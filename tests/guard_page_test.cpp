// The routines on texts that end at the very end of readable memory: a read or write of one byte
// past the terminator faults at once instead of passing unseen.
#include "reference.h"
#include "text_routines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr char marker = static_cast<char>(0xA5);

// One readable and writable page between two inaccessible ones, filled with the marker.
class guarded_page {
  public:
    guarded_page() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        // cppcheck-suppress invalidFunctionArg ; an anonymous mapping takes -1 for its file
        void* mapping = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        mapping_ = static_cast<char*>(mapping);
        if (mprotect(mapping_ + size_, size_, PROT_READ | PROT_WRITE) != 0) {
            throw std::runtime_error("mprotect failed");
        }
        std::fill(begin(), end(), marker);
    }
    guarded_page(const guarded_page&) = delete;
    guarded_page& operator=(const guarded_page&) = delete;
    ~guarded_page() {
        munmap(mapping_, 3 * size_);
    }

    char* begin() const {
        return mapping_ + size_;
    }
    char* end() const {
        return mapping_ + 2 * size_;
    }

    // Places text and its terminator so that the terminator is the page's last byte.
    char* place_at_end(const std::string& text) const {
        char* start = end() - (text.size() + 1);
        std::copy(text.begin(), text.end(), start);
        start[text.size()] = '\0';
        return start;
    }

    // Whether the bytes in front of `from` still hold the marker.
    bool untouched_before(const char* from) const {
        return std::all_of(static_cast<const char*>(begin()), from,
                           [](char byte) { return byte == marker; });
    }

  private:
    std::size_t size_;
    char* mapping_ = nullptr;
};

class TextAtTheEndOfThePage : public testing::TestWithParam<std::size_t> {
  protected:
    static std::string text() {
        return std::string(mixed_text.substr(0, GetParam()));
    }
    static std::string text_and_terminator() {
        return text() + '\0';
    }
    static std::string stored_at(const char* start) {
        return {start, GetParam() + 1};
    }
};

TEST_P(TextAtTheEndOfThePage, CountLengthReadsNothingPastTheTerminator) {
    guarded_page source;
    EXPECT_EQ(count_length(source.place_at_end(text())), static_cast<std::int32_t>(GetParam()));
}

TEST_P(TextAtTheEndOfThePage, CopyIntoAnAreaThatEndsAtThePageEnd) {
    guarded_page source;
    guarded_page destination;
    char* area = destination.end() - (GetParam() + 1);
    copy_into(area, source.place_at_end(text()));
    EXPECT_EQ(stored_at(area), text_and_terminator());
    EXPECT_TRUE(destination.untouched_before(area));
}

TEST_P(TextAtTheEndOfThePage, UpperToScratchLeavesTheSourceAlone) {
    guarded_page source;
    const char* placed = source.place_at_end(text());
    EXPECT_EQ(std::string(upper_to_scratch(placed)), reference_upper(text()));
    EXPECT_EQ(stored_at(placed), text_and_terminator());
}

TEST_P(TextAtTheEndOfThePage, UpperInPlaceWritesOnlyTheText) {
    guarded_page page;
    char* placed = page.place_at_end(text());
    upper_in_place(placed);
    EXPECT_EQ(stored_at(placed), reference_upper(text()) + '\0');
    EXPECT_TRUE(page.untouched_before(placed));
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextAtTheEndOfThePage, testing::Range<std::size_t>(0, 32),
                         [](const auto& info) { return "length_" + std::to_string(info.param); });

} // namespace
