// Whether a faulting 32-bit ARM instruction read or wrote, from its encoding: the words below
// are the GNU assembler's for the instruction named (arm-linux-gnueabihf-as -march=armv7-a
// -mfpu=neon, in ARM and in Thumb state).
#include "arm32/arm_access.h"
#include "named_cases.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;

struct arm_case {
    const char* name;
    std::uint32_t instruction;
    memory_access access;
};

// No case in the two tables below expects memory_access::unknown.
constexpr memory_access read = memory_access::read;
constexpr memory_access write = memory_access::write;

// Bit 20 tells ldr from str: set in 0xe5910000, clear in 0xe5810000. Other pairs part elsewhere:
// ldrd and strd both have bit 20 clear and differ in bit 5 (low byte 0xd0 against 0xf0), and the
// NEON vld1 and vst1 differ in bit 21 (0xf421070f against 0xf401070f). A decoder that looked at
// bit 20 alone would take ldrd and vld1 for stores.
const arm_case arm_cases[] = {
    {"ldr_r0_r1", 0xe5910000, read},
    {"ldrb_r0_r1_3", 0xe5d10003, read},
    {"ldrh_r0_r1", 0xe1d100b0, read},
    {"ldrsb_r0_r1", 0xe1d100d0, read},
    {"ldrsh_r0_r1", 0xe1d100f0, read},
    {"ldrd_r2_r3_r1", 0xe1c120d0, read}, // a load with bit 20 clear
    {"ldm_r1_r2_r3", 0xe891000c, read},
    {"pop_r4_pc", 0xe8bd8010, read},
    {"vldr_d0_r1", 0xed910b00, read},
    {"vld1_8_d0_r1", 0xf421070f, read},
    {"vld1_8_d0_lane_r1", 0xf4a1002f, read},
    {"ldrex_r0_r1", 0xe1910f9f, read},
    {"str_r0_r1", 0xe5810000, write},
    {"strb_r0_r1_3", 0xe5c10003, write},
    {"strh_r0_r1", 0xe1c100b0, write},
    {"strd_r2_r3_r1", 0xe1c120f0, write},
    {"stm_r1_r2_r3", 0xe881000c, write},
    {"push_r4_lr", 0xe92d4010, write},
    {"vstr_d0_r1", 0xed810b00, write},
    {"vst1_8_d0_r1", 0xf401070f, write},
    {"vst1_8_d0_lane_r1", 0xf481002f, write},
    {"strex_r0_r2_r1", 0xe1810f92, write},
};

class ArmInstruction : public testing::TestWithParam<arm_case> {};

TEST_P(ArmInstruction, ReadsOrWritesAsItsEncodingSays) {
    EXPECT_EQ(arm_instruction_access(GetParam().instruction), GetParam().access);
}

// case_name supplies the suffix of each test's name; gtest accepts only letters, digits and
// underscores there, and no two cases of a suite may share one.
INSTANTIATE_TEST_SUITE_P(Arm, ArmInstruction, testing::ValuesIn(arm_cases), named_cases::case_name);

struct thumb_case {
    const char* name;
    // A halfword of 0xE800 or more begins a 32-bit instruction, so 0x6808 is whole while 0xf8d1
    // has a second half, which the case leaves out because the first must be enough.
    std::uint16_t first_halfword; // all of a 16-bit instruction, the first half of a 32-bit one
    memory_access access;
};

// In the 16-bit forms ldr and str part at bit 11 (0x6808 against 0x6008), in the 32-bit ones at
// bit 4 of the first half (0xf8d1 against 0xf8c1). There ldrd and strd part at bit 4 too, unlike
// in ARM state, and vld1 and vst1 at bit 5 (0xf921 against 0xf901).
const thumb_case thumb_cases[] = {
    {"ldr_r0_r1", 0x6808, read},           {"ldrb_r0_r1_3", 0x78c8, read},
    {"ldrh_r0_r1", 0x8808, read},          {"ldr_r0_r1_r2", 0x5888, read},
    {"ldrb_r0_r1_r2", 0x5c88, read},       {"ldrh_r0_r1_r2", 0x5a88, read},
    {"ldrsb_r0_r1_r2", 0x5688, read}, // register offsets: bit 11 clear, yet loads
    {"ldrsh_r0_r1_r2", 0x5e88, read},      {"ldr_r0_sp_4", 0x9801, read},
    {"ldr_r0_pc_4", 0x4801, read},         {"ldmia_r1_r2_r3", 0xc90c, read},
    {"pop_r4_pc", 0xbd10, read},           {"ldr_w_r0_r1", 0xf8d1, read},
    {"ldrb_w_r0_r1_3", 0xf891, read},      {"ldrd_r2_r3_r1", 0xe9d1, read},
    {"ldr_w_r0_r1_minus_4", 0xf851, read}, {"ldmia_w_r1_r2_r3", 0xe891, read},
    {"vldr_d0_r1", 0xed91, read},          {"vld1_8_d0_r1", 0xf921, read},
    {"vld1_8_d0_lane_r1", 0xf9a1, read},   {"str_r0_r1", 0x6008, write},
    {"strb_r0_r1_3", 0x70c8, write},       {"strh_r0_r1", 0x8008, write},
    {"str_r0_r1_r2", 0x5088, write},       {"strb_r0_r1_r2", 0x5488, write},
    {"strh_r0_r1_r2", 0x5288, write},      {"str_r0_sp_4", 0x9001, write},
    {"stmia_r1_r2_r3", 0xc10c, write},     {"push_r4_lr", 0xb510, write},
    {"str_w_r0_r1", 0xf8c1, write},        {"strb_w_r0_r1_3", 0xf881, write},
    {"strd_r2_r3_r1", 0xe9c1, write},      {"str_w_r0_r1_minus_4", 0xf841, write},
    {"stmdb_r1_r2_r3", 0xe901, write},     {"vstr_d0_r1", 0xed81, write},
    {"vst1_8_d0_r1", 0xf901, write},       {"vst1_8_d0_lane_r1", 0xf981, write},
};

class ThumbInstruction : public testing::TestWithParam<thumb_case> {};

TEST_P(ThumbInstruction, ReadsOrWritesAsItsFirstHalfwordSays) {
    EXPECT_EQ(thumb_instruction_access(GetParam().first_halfword), GetParam().access);
}

INSTANTIATE_TEST_SUITE_P(Thumb, ThumbInstruction, testing::ValuesIn(thumb_cases),
                         named_cases::case_name);

} // namespace
