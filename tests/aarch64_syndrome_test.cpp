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

namespace {

using named_cases::PrintTo;

struct instruction_case {
    const char* name;
    std::uint32_t instruction;
    memory_access access;
};

// The GNU assembler's words for the instruction named (aarch64-linux-gnu-as -march=armv8.1-a).
const instruction_case instruction_cases[] = {
    {"ldrb_w3_x2", 0x39400043, memory_access::read},
    {"ldrb_w3_x0_x1", 0x38616803, memory_access::read},
    {"ldr_x3_x0_8", 0xf9400403, memory_access::read},
    {"ldur_w3_x0_minus_1", 0xb85ff003, memory_access::read},
    {"ldrsb_w3_x0", 0x39c00003, memory_access::read},
    {"ldrsw_x3_x0", 0xb9800003, memory_access::read},
    {"ldp_x3_x4_x0", 0xa9401003, memory_access::read},
    {"ldr_q0_x0", 0x3dc00000, memory_access::read},
    {"ldr_d0_x0", 0xfd400000, memory_access::read},
    {"ld1_v0_x0", 0x4c407000, memory_access::read},
    {"ldxr_x3_x0", 0xc85f7c03, memory_access::read},
    {"ldar_x3_x0", 0xc8dffc03, memory_access::read},
    {"ldr_x3_literal", 0x58000003, memory_access::read},
    {"strb_w3_x2", 0x39000043, memory_access::write},
    {"strb_w3_x0_x1", 0x38216803, memory_access::write},
    {"str_x3_x0_8", 0xf9000403, memory_access::write},
    {"stur_w3_x0_minus_1", 0xb81ff003, memory_access::write},
    {"stp_x3_x4_sp_pre", 0xa9bf13e3, memory_access::write},
    {"str_q0_x0", 0x3d800000, memory_access::write},
    {"str_d0_x0", 0xfd000000, memory_access::write},
    {"st1_v0_x0", 0x4c007000, memory_access::write},
    {"stxr_w5_x3_x0", 0xc8057c03, memory_access::write},
    {"stlr_x3_x0", 0xc89ffc03, memory_access::write},
    {"ldadd_x3_x4_x0", 0xf8230004, memory_access::write},
    {"swp_x3_x4_x0", 0xf8238004, memory_access::write},
    {"add_x0_x0_1", 0x91000400, memory_access::unknown},
    {"b", 0x14000000, memory_access::unknown},
    {"ret", 0xd65f03c0, memory_access::unknown},
    {"cbz_x0", 0xb4000000, memory_access::unknown},
    {"adrp_x0", 0x90000000, memory_access::unknown},
    {"nop", 0xd503201f, memory_access::unknown},
};

class Aarch64Instruction : public testing::TestWithParam<instruction_case> {};

TEST_P(Aarch64Instruction, IsALoadAStoreOrNeitherByItsEncoding) {
    EXPECT_EQ(aarch64_instruction_access(GetParam().instruction), GetParam().access);
}

INSTANTIATE_TEST_SUITE_P(Aarch64, Aarch64Instruction, testing::ValuesIn(instruction_cases),
                         named_cases::case_name);

} // namespace
