# Cross-builds for 32-bit little-endian MIPS Linux (o32) with
# Debian's g++-mipsel-linux-gnu; the results run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(cross_triplet mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)

# Code for a program at a fixed address, which o32 links beside the libraries' position-independent
# code: `la` then loads an address with lui and addiu, as MIPS courses write it, instead of from
# the table that gp points to, which a routine must first set itself with .cpload. Code that
# does say .cpload still assembles, the directive taken for nothing. Calls into the libraries
# go through stubs of the program's own (-mplt).
foreach(language IN ITEMS C CXX ASM)
    set(CMAKE_${language}_FLAGS_INIT "-fno-pic -mplt")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT -no-pie)
