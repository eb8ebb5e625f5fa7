// Whether a faulting MIPS32 instruction is a load or a store, from its encoding: the words below
// are the GNU assembler's for the instruction named (mipsel-linux-gnu-as -march=mips32r2).
#include "mips32/mips_access.h"
#include "named_cases.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;

struct mips_case {
    const char* name;
    std::uint32_t instruction;
    memory_access access;
};

constexpr memory_access read = memory_access::read;
constexpr memory_access write = memory_access::write;
constexpr memory_access neither = memory_access::unknown;

const mips_case mips_cases[] = {
    {"lb_t0_0_a0", 0x80880000, read},
    {"lbu_t0_1_a0", 0x90880001, read},
    {"lh_t0_2_a0", 0x84880002, read},
    {"lhu_t0_2_a0", 0x94880002, read},
    {"lw_t0_4_a0", 0x8c880004, read},
    {"lwl_t0_7_a0", 0x88880007, read},
    {"lwr_t0_4_a0", 0x98880004, read},
    {"ll_t0_0_a0", 0xc0880000, read},
    {"lwc1_f0_0_a0", 0xc4800000, read},
    {"ldc1_f0_0_a0", 0xd4800000, read},
    {"sb_t0_0_a0", 0xa0880000, write},
    {"sh_t0_2_a0", 0xa4880002, write},
    {"sw_t0_4_a0", 0xac880004, write},
    {"swl_t0_7_a0", 0xa8880007, write},
    {"swr_t0_4_a0", 0xb8880004, write},
    {"sc_t0_0_a0", 0xe0880000, write},
    {"swc1_f0_0_a0", 0xe4800000, write},
    {"sdc1_f0_0_a0", 0xf4800000, write},
    // A branch, whose delay slot holds the access, and what else touches no memory.
    {"addiu_t0_t0_1", 0x25080001, neither},
    {"beqz_t0", 0x11000003, neither},
    {"jr_ra", 0x03e00008, neither},
    {"lui_t0", 0x3c081234, neither},
    {"nop", 0x00000000, neither},
    {"sync", 0x0000000f, neither},
};

class MipsInstruction : public testing::TestWithParam<mips_case> {};

TEST_P(MipsInstruction, IsALoadAStoreOrNeitherByItsOpcode) {
    EXPECT_EQ(mips_instruction_access(GetParam().instruction), GetParam().access);
}

INSTANTIATE_TEST_SUITE_P(Mips, MipsInstruction, testing::ValuesIn(mips_cases),
                         named_cases::case_name);

} // namespace
