// An address that faults on any access, to prove that code given a bogus handle only
// compares it and never reads through it, in every build (not only under a sanitizer).
#pragma once

#include <sys/mman.h>

class InaccessibleAddress {
public:
    InaccessibleAddress()
        : page_(mmap(nullptr, kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~InaccessibleAddress() { munmap(page_, kPageSize); }
    InaccessibleAddress(const InaccessibleAddress&) = delete;
    InaccessibleAddress& operator=(const InaccessibleAddress&) = delete;

    bool valid() const { return page_ != MAP_FAILED; }
    template <typename Handle> Handle as() const { return static_cast<Handle>(page_); }

private:
    static constexpr size_t kPageSize = 4096;
    void* page_;
};
