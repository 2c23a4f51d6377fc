/*
 * Answers the cycles check's memory figure: the allocator's live bytes under the address
 * sanitizer, otherwise resident pages from /proc.
 */
#include "MemoryInUse.h"

#include <unistd.h>

#include <fstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AUWRAP_ADDRESS_SANITIZER 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

uint64_t memoryInUse() {
#ifdef AUWRAP_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    std::ifstream statm("/proc/self/statm");
    uint64_t sizePages = 0;
    uint64_t residentPages = 0;
    // The second field of statm is resident pages; an unreadable file gives 0.
    if (!(statm >> sizePages >> residentPages))
        return 0;
    return residentPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
#endif
}

const char* memoryInUseKind() {
#ifdef AUWRAP_ADDRESS_SANITIZER
    return "allocated";
#else
    return "resident";
#endif
}
