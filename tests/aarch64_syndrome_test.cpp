// The kind of access of an AArch64 fault, from the exception syndrome Linux hands on in the
// signal's context: found among the context's records, then read by its class and WnR bit.
#include "aarch64/syndrome_access.h"
#include "named_cases.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;

struct syndrome_case {
    const char* name;
    std::uint64_t syndrome;
    memory_access access;
};

// Class 0x24 is a data abort from the program's level, 0x25 from the kernel's, 0x20 an
// instruction abort, 0x3c a brk; the low bits name the fault (7: translation, level 3; 0xf:
// permission, level 3).
const syndrome_case syndrome_cases[] = {
    {"data_abort_read_translation", 0x92000007, memory_access::read},
    {"data_abort_read_permission", 0x9200000f, memory_access::read},
    {"data_abort_write_translation", 0x92000047, memory_access::write},
    {"data_abort_write_permission", 0x9200004f, memory_access::write},
    {"data_abort_in_kernel_write", 0x96000047, memory_access::write},
    {"instruction_abort", 0x82000007, memory_access::unknown},
    {"instruction_abort_bit_6_set", 0x82000047, memory_access::unknown},
    {"brk", 0xf2000000, memory_access::unknown},
};

class Syndrome : public testing::TestWithParam<syndrome_case> {};

TEST_P(Syndrome, ReadsOrWritesOnlyForADataAbort) {
    EXPECT_EQ(data_abort_access(GetParam().syndrome), GetParam().access);
}

INSTANTIATE_TEST_SUITE_P(Syndromes, Syndrome, testing::ValuesIn(syndrome_cases),
                         named_cases::case_name);

// The records as the kernel lays them out after the general registers: the floating-point
// record first, then whichever others, each a magic number and its size before its contents.
class context_records {
  public:
    context_records& add(std::uint32_t magic, std::uint32_t size, std::uint64_t first_value = 0) {
        std::memcpy(bytes_.data() + end_, &magic, sizeof magic);
        std::memcpy(bytes_.data() + end_ + 4, &size, sizeof size);
        std::memcpy(bytes_.data() + end_ + 8, &first_value, sizeof first_value);
        end_ += size < 16 ? 16 : size;
        return *this;
    }
    const unsigned char* data() const {
        return bytes_.data();
    }
    std::size_t size() const {
        return bytes_.size();
    }

  private:
    std::array<unsigned char, 4096> bytes_{}; // the size of uc_mcontext.__reserved
    std::size_t end_ = 0;
};

constexpr std::uint32_t fpsimd_magic = 0x46508001;
constexpr std::uint32_t fpsimd_size = 528;
constexpr std::uint32_t syndrome_magic = 0x45535201;

TEST(ExceptionSyndrome, IsFoundAfterTheFloatingPointRecord) {
    context_records records;
    records.add(fpsimd_magic, fpsimd_size).add(syndrome_magic, 16, 0x92000047);
    EXPECT_EQ(exception_syndrome(records.data(), records.size()), 0x92000047U);
}

TEST(ExceptionSyndrome, IsNoneWhereTheRecordsEndWithoutIt) {
    context_records records;
    records.add(fpsimd_magic, fpsimd_size);
    EXPECT_EQ(exception_syndrome(records.data(), records.size()), std::nullopt);
}

TEST(ExceptionSyndrome, IsNoneBehindARecordTooShortToStepOver) {
    context_records records;
    records.add(0x12345678, 4);
    records.add(syndrome_magic, 16, 0x92000047);
    EXPECT_EQ(exception_syndrome(records.data(), records.size()), std::nullopt);
}

TEST(ExceptionSyndrome, IsNoneWhereItsRecordWouldRunPastTheEnd) {
    context_records records;
    records.add(fpsimd_magic, fpsimd_size).add(syndrome_magic, 16, 0x92000047);
    EXPECT_EQ(exception_syndrome(records.data(), fpsimd_size + 12), std::nullopt);
    EXPECT_EQ(exception_syndrome(records.data(), fpsimd_size + 16), 0x92000047U);
}

} // namespace
