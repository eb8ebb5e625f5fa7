/*
 * Sorts an x86 page fault's error code into a kind of access.
 */
#include "page_fault_access.h"

namespace {

constexpr std::uint64_t caused_by_write = 1U << 1;
constexpr std::uint64_t caused_by_instruction_fetch = 1U << 4;

} // namespace

memory_access page_fault_access(std::uint64_t error_code) {
    // Tested first: a fetch with the write bit clear would otherwise count as a read.
    if ((error_code & caused_by_instruction_fetch) != 0) {
        return memory_access::unknown;
    }
    return (error_code & caused_by_write) != 0 ? memory_access::write : memory_access::read;
}
