// The program's own symbols, read from its file: which function or object holds an address,
// and which symbols lie at and beside an area. The fixtures are this test's own code and data.
#include "code_symbols.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// C names, as the symbol table spells them.
extern "C" {
int code_symbols_test_function(int value);
// Three areas one after the other: two objects, with a bare label between them.
extern char code_symbols_before[16];
// The label has neither .type nor .size in the assembly below, so its symbol carries no size. The
// 16 here only gives the C++ code an array to take addresses in.
extern char code_symbols_label[16];
extern char code_symbols_after[16];
}

// C linkage carries over from the declaration above, so the symbol keeps this plain name and the
// tests can compare against it.
[[gnu::noinline]] int code_symbols_test_function(int value) {
    return value * 3 + 1;
}

// With the first area aligned to 16 and each area 16 bytes long, the three start at offsets 0, 16
// and 32 with no gap, which the tests below count on. Written as C++ globals, they could be
// ordered or padded as the compiler likes. The section is pushed and popped so that the compiler's
// own output goes on where it was. The types are spelled %object because @ begins a comment in ARM
// assembly.
asm(".pushsection .data\n"
    ".balign 16\n"
    ".globl code_symbols_before\n"
    ".type code_symbols_before, %object\n"
    ".size code_symbols_before, 16\n"
    "code_symbols_before: .zero 16\n"
    ".globl code_symbols_label\n"
    "code_symbols_label: .zero 16\n"
    ".globl code_symbols_after\n"
    ".type code_symbols_after, %object\n"
    ".size code_symbols_after, 16\n"
    "code_symbols_after: .zero 16\n"
    ".popsection\n");

namespace {

// Where the function's code starts: a Thumb function's address has its low bit set.
std::uintptr_t code_address(int (*function)(int)) {
    auto address = reinterpret_cast<std::uintptr_t>(function);
#if defined(__arm__)
    // For example, 0x1001 becomes 0x1000, the address of the first instruction.
    address &= ~std::uintptr_t{1};
#endif
    return address;
}

std::uintptr_t address_of(const void* data) {
    return reinterpret_cast<std::uintptr_t>(data);
}

TEST(SymbolContaining, NamesTheFunctionFromItsFirstToItsLastByte) {
    const std::uintptr_t start = code_address(code_symbols_test_function);
    const auto found = symbol_containing(start);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "code_symbols_test_function");
    EXPECT_EQ(found->kind, program_symbol::kind::function);
    EXPECT_EQ(found->address, start);
    // A size of 0 would make the next lookup ask for the byte before the function.
    ASSERT_GT(found->size, 0U);
    const auto last = symbol_containing(start + found->size - 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "code_symbols_test_function");
    const auto past = symbol_containing(start + found->size);
    // Behind the last byte there may be padding, which belongs to no symbol, or another function;
    // either will do.
    EXPECT_TRUE(!past || past->name != "code_symbols_test_function");
}

TEST(SymbolContaining, NamesTheObjectThatHoldsAByte) {
    // Byte 15 is the last of the 16, so the lookup has to give the object's start and not the
    // address it was asked about.
    const auto found = symbol_containing(address_of(code_symbols_after + 15));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "code_symbols_after");
    EXPECT_EQ(found->kind, program_symbol::kind::object);
    EXPECT_EQ(found->address, address_of(code_symbols_after));
    EXPECT_EQ(found->size, 16U);
}

TEST(SymbolContaining, GivesNoneForALabelsBytesOrMemoryOutsideTheProgram) {
    // The label has no size: its bytes are no symbol's.
    EXPECT_EQ(symbol_containing(address_of(code_symbols_label + 4)), std::nullopt);
    const std::vector<char> on_the_heap(64);
    EXPECT_EQ(symbol_containing(address_of(on_the_heap.data())), std::nullopt);
}

bool names(const std::vector<program_symbol>& symbols, const char* name) {
    return std::any_of(symbols.begin(), symbols.end(),
                       [&](const program_symbol& s) { return s.name == name; });
}

TEST(SymbolsAround, NameWhatLiesAmongTheBytesAndTheNearestEachSideInOrder) {
    // The bytes asked for are offsets 16 to 31. The first area ends just before them and the last
    // begins just behind, so both are found as neighbours and not as overlaps.
    const auto around = symbols_around(address_of(code_symbols_label), 16);
    EXPECT_TRUE(names(around, "code_symbols_before"));
    EXPECT_TRUE(names(around, "code_symbols_label"));
    EXPECT_TRUE(names(around, "code_symbols_after"));
    // Nothing farther off than the two neighbours may be listed.
    for (const program_symbol& symbol : around) {
        EXPECT_GE(symbol.address, address_of(code_symbols_before)) << symbol.name;
        EXPECT_LE(symbol.address, address_of(code_symbols_after)) << symbol.name;
    }
    EXPECT_TRUE(std::is_sorted(
        around.begin(), around.end(),
        [](const program_symbol& a, const program_symbol& b) { return a.address < b.address; }));
    const auto label = std::find_if(around.begin(), around.end(), [](const program_symbol& s) {
        return s.name == "code_symbols_label";
    });
    // Stops the test here when the label is absent, since the lines below dereference the
    // iterator.
    ASSERT_NE(label, around.end());
    EXPECT_EQ(label->kind, program_symbol::kind::label);
    EXPECT_EQ(label->size, 0U);
}

// The 32 bytes cover offsets 8 to 39: the second half of the first area, the whole label and the
// first 8 bytes of the last area.
TEST(SymbolsAround, TakeInEverySymbolThatOverlapsTheBytes) {
    // From the middle of the first area to the middle of the last.
    const auto around = symbols_around(address_of(code_symbols_before + 8), 32);
    EXPECT_TRUE(names(around, "code_symbols_before"));
    EXPECT_TRUE(names(around, "code_symbols_label"));
    EXPECT_TRUE(names(around, "code_symbols_after"));
}

// A file that is not this program's ELF file gives no symbols, and no failure.
class SymbolsInFile : public testing::Test {
  protected:
    // mkstemp() replaces the X's inside path_ itself, so path_ then holds the real name for
    // TearDown() to remove. Call it once per test: a second call would overwrite that name and
    // leave the first file behind.
    std::string write_file(const std::string& bytes) {
        path_ = testing::TempDir() + "code_symbols_XXXXXX";
        const int descriptor = mkstemp(path_.data());
        // EXPECT and not ASSERT, which can only be used in a function that returns void.
        EXPECT_GE(descriptor, 0);
        EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        close(descriptor);
        return path_;
    }
    void TearDown() override {
        // Empty in the tests that wrote no file.
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }

  private:
    std::string path_;
};

TEST_F(SymbolsInFile, AMissingFileHasNone) {
    EXPECT_TRUE(symbols_in_file("/nonexistent/program", 0).empty());
}

TEST_F(SymbolsInFile, AFileOfTextHasNone) {
    // The string returned is a temporary that lives to the end of the full expression, so its
    // c_str() stays valid during the call.
    EXPECT_TRUE(symbols_in_file(write_file("not an executable at all\n").c_str(), 0).empty());
}

TEST_F(SymbolsInFile, ATruncatedProgramHasNone) {
    std::ifstream program("/proc/self/exe", std::ios::binary);
    std::string start(256, '\0');
    program.read(start.data(), static_cast<std::streamsize>(start.size()));
    // A read of fewer than 256 bytes sets the stream's fail bit, so this also shows that the whole
    // start was read.
    ASSERT_TRUE(program);
    EXPECT_TRUE(symbols_in_file(write_file(start).c_str(), 0).empty());
}

TEST_F(SymbolsInFile, TheProgramsOwnAreMovedByTheBiasGiven) {
    const auto unmoved = symbols_in_file("/proc/self/exe", 0);
    const auto moved = symbols_in_file("/proc/self/exe", 0x1000);
    ASSERT_FALSE(unmoved.empty());
    // Equal sizes, with the check for emptiness above, make front() valid on both lists.
    ASSERT_EQ(moved.size(), unmoved.size());
    EXPECT_EQ(moved.front().address, unmoved.front().address + 0x1000);
}

} // namespace
