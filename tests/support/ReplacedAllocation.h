// Replaces the program's operator new and delete, so that a test can make the allocation of
// its choosing fail, or see what is deleted. The replacements are definitions: include this
// in exactly one source of a program, and keep such programs out of the thread sanitizer's
// build, whose runtime defines the same operators.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace replaced_allocation {

/// Allocations left to succeed before one fails (operator new throws std::bad_alloc, the
/// nothrow form answers null); then none fails again until it is set anew. Negative: none.
inline int allocationsBeforeFailure = -1;

/// Called with every pointer about to be deleted, when set.
inline void (*onDelete)(void* memory) = nullptr;

inline void* allocate(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        return nullptr;
    }
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
    return std::malloc(size == 0 ? 1 : size);
}

inline void release(void* memory) {
    if (memory != nullptr && onDelete != nullptr)
        onDelete(memory);
    std::free(memory);
}

} // namespace replaced_allocation

void* operator new(std::size_t size) {
    if (void* memory = replaced_allocation::allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return replaced_allocation::allocate(size);
}
void operator delete(void* memory) noexcept {
    replaced_allocation::release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    replaced_allocation::release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    replaced_allocation::release(memory);
}
