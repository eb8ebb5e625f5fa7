// The kind of access of an x86 page fault, from the error code the processor gives it: bit 0
// a protection fault (else a page not present), bit 1 a write, bit 2 user mode, bit 4 an
// instruction fetch.
#include "named_cases.h"
#include "x86/page_fault_access.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using named_cases::PrintTo;

struct page_fault_case {
    const char* name;
    std::uint64_t error_code;
    memory_access access;
};

const page_fault_case page_fault_cases[] = {
    {"read_of_a_page_not_present", 0x4, memory_access::read},
    {"read_of_an_inaccessible_page", 0x5, memory_access::read},
    {"write_to_a_page_not_present", 0x6, memory_access::write},
    {"write_to_a_read_only_page", 0x7, memory_access::write},
    {"fetch_from_a_page_not_present", 0x14, memory_access::unknown},
    {"fetch_from_a_page_not_executable", 0x15, memory_access::unknown},
};

class PageFault : public testing::TestWithParam<page_fault_case> {};

TEST_P(PageFault, ReadsOrWritesAsItsErrorCodeSays) {
    EXPECT_EQ(page_fault_access(GetParam().error_code), GetParam().access);
}

INSTANTIATE_TEST_SUITE_P(ErrorCodes, PageFault, testing::ValuesIn(page_fault_cases),
                         named_cases::case_name);

} // namespace
