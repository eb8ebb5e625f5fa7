// Whether a faulting RISC-V instruction is a load or a store, from its encoding: the words below
// are the GNU assembler's for the instruction named (riscv64-linux-gnu-as -march=rv64gc), the
// compressed ones 16 bits long.
#include "named_cases.h"
#include "riscv64/riscv_access.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;

struct riscv_case {
    const char* name;
    std::uint32_t instruction;
    memory_access access;
};

constexpr memory_access read = memory_access::read;
constexpr memory_access write = memory_access::write;
constexpr memory_access neither = memory_access::unknown;

const riscv_case riscv_cases[] = {
    {"lb_t0_0_a0", 0x00050283, read},
    {"lbu_t0_1_a0", 0x00154283, read},
    {"lh_t0_2_a0", 0x00251283, read},
    {"lhu_t0_2_a0", 0x00255283, read},
    {"lw_t0_4_a0", 0x00452283, read},
    {"lwu_t0_4_a0", 0x00456283, read},
    {"ld_t0_8_a0", 0x00853283, read},
    {"flw_ft0_0_a0", 0x00052007, read},
    {"fld_ft0_0_a0", 0x00053007, read},
    {"lr_w_t0_a0", 0x100522af, read},
    {"sb_t0_0_a0", 0x00550023, write},
    {"sh_t0_2_a0", 0x00551123, write},
    {"sw_t0_4_a0", 0x00552223, write},
    {"sd_t0_8_a0", 0x00553423, write},
    {"fsw_ft0_0_a0", 0x00052027, write},
    {"fsd_ft0_0_a0", 0x00053027, write},
    {"sc_w_t1_t0_a0", 0x1855232f, write},
    {"amoadd_w_t1_t0_a0", 0x0055232f, write},
    {"c_lw_a1_0_a0", 0x410c, read},
    {"c_ld_a1_8_a0", 0x650c, read},
    {"c_fld_fa1_8_a0", 0x250c, read},
    {"c_lwsp_a1_4", 0x4592, read},
    {"c_ldsp_a1_8", 0x65a2, read},
    {"c_fldsp_fa1_8", 0x25a2, read},
    {"c_sw_a1_0_a0", 0xc10c, write},
    {"c_sd_a1_8_a0", 0xe50c, write},
    {"c_fsd_fa1_8_a0", 0xa50c, write},
    {"c_swsp_a1_4", 0xc22e, write},
    {"c_sdsp_a1_8", 0xe42e, write},
    {"c_fsdsp_fa1_8", 0xa42e, write},
    // A compressed instruction reads only its own 16 bits, whatever follows it.
    {"c_lw_before_a_store", 0x0055'410c, read},
    {"c_sw_before_a_load", 0x0005'c10c, write},
    // What touches no memory.
    {"addi_t0_t0_1", 0x00128293, neither},
    {"c_addi_a0_1", 0x0505, neither},
    {"c_j", 0xa001, neither},
    {"c_jr_ra", 0x8082, neither},
    {"beqz_t0", 0x00028063, neither},
    {"lui_t0", 0x123452b7, neither},
    {"c_nop", 0x0001, neither},
    {"auipc_t0", 0x00000297, neither},
};

class RiscvInstruction : public testing::TestWithParam<riscv_case> {};

TEST_P(RiscvInstruction, IsALoadAStoreOrNeitherByItsOpcode) {
    EXPECT_EQ(riscv_instruction_access(GetParam().instruction), GetParam().access);
}

INSTANTIATE_TEST_SUITE_P(Riscv, RiscvInstruction, testing::ValuesIn(riscv_cases),
                         named_cases::case_name);

} // namespace
