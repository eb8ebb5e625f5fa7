# Cross-builds for 32-bit ARM Linux, hard-float (AAPCS) with
# Debian's g++-arm-linux-gnueabihf; the results run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(cross_triplet arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
