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

/// `alignment` 0 for the default alignment.
inline void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        return nullptr;
    }
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
    if (alignment == 0)
        return std::malloc(size == 0 ? 1 : size);
    // aligned_alloc takes only whole multiples of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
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

// Over-aligned types (a run-loop timer keeps to a cache line) come here.
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = replaced_allocation::allocate(size, static_cast<std::size_t>(alignment)))
        return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return replaced_allocation::allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory, std::align_val_t) noexcept {
    replaced_allocation::release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    replaced_allocation::release(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    replaced_allocation::release(memory);
}
