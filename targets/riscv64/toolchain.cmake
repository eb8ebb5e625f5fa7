# Cross-builds for 64-bit RISC-V Linux (LP64D) with Debian's g++-riscv64-linux-gnu; the results
# run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(cross_triplet riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
