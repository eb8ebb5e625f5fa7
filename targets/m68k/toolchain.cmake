# Cross-builds for Motorola 68000-family Linux (68020 and up, with its FPU) with Debian's
# g++-m68k-linux-gnu; the results run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(cross_triplet m68k-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
