# Cross-builds for 32-bit little-endian MIPS Linux (o32) with
# Debian's g++-mipsel-linux-gnu; the results run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(cross_triplet mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)
