// Fenced pages, their access, and whether bytes can be read.
#include "platform.h"
#include "platform_posix.h"

#include <algorithm>
#include <cerrno>
#include <sys/mman.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

using posix_platform::system_call_failed;

namespace {

// A write of bytes that may not be readable, made so that no sanitizer looks at them first: it
// would read their shadow, which for such an address may not exist either.
ssize_t write_unlooked_at(int descriptor, const void* bytes, std::size_t size) {
#if defined(__linux__)
    return syscall(SYS_write, descriptor, bytes, size);
#else
    return write(descriptor, bytes, size);
#endif
}

} // namespace

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

char* map_fenced_pages(std::size_t count) {
    const std::size_t bytes = (count + 2) * page_size();
    // cppcheck-suppress invalidFunctionArg ; an anonymous mapping takes -1 for its file
    void* mapping = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        system_call_failed("mmap");
    }
    char* first = static_cast<char*>(mapping) + page_size();
    set_access(first, count * page_size(), page_access::read_write);
    return first;
}

void set_access(char* first_page, std::size_t bytes, page_access access) {
    const int protection = access == page_access::none   ? PROT_NONE
                           : access == page_access::read ? PROT_READ
                                                         : PROT_READ | PROT_WRITE;
    if (mprotect(first_page, bytes, protection) != 0) {
        system_call_failed("mprotect");
    }
}

bool readable(const void* start, std::size_t size) {
    // The system reads the bytes on its own side of a write to a pipe, and fails with EFAULT
    // where it cannot; what was written is read back at once, so the pipe never fills.
    static int probe[2] = {-1, -1};
    if (probe[0] < 0 && pipe(probe) != 0) {
        system_call_failed("pipe");
    }
    char drained[64];
    while (size > 0) {
        const std::size_t part = std::min(size, sizeof drained);
        const ssize_t written = write_unlooked_at(probe[1], start, part);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        static_cast<void>(read(probe[0], drained, static_cast<std::size_t>(written)));
        start = static_cast<const char*>(start) + written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
