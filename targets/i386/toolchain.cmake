# Cross-builds for 32-bit x86 Linux (i386 System V, cdecl) with
# Debian's g++-i686-linux-gnu; the results run here as they are, on the x86-64 kernel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_triplet i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/../linux-cross.cmake)

# Linked statically: this machine has no 32-bit dynamic loader of its own, and a static program
# runs on the x86-64 kernel as it is.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
