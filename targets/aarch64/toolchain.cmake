# Cross-builds for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the results run here
# under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
