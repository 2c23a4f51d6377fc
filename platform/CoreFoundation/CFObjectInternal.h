// The header every object of this library starts with, and the record that describes each
// type. Internal: not part of the public surface.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <atomic>
#include <cstdint>

namespace auwrap::cf {

/// What the generic functions (CFRelease, CFEqual, CFGetTypeID) need to know about a type.
struct CFClass {
    const char* name;
    CFTypeID typeID;
    /// Releases what the object owns and frees the object itself.
    void (*finalize)(CFTypeRef object);
    /// Compares the contents of two objects of this type; null when only identity counts.
    bool (*equal)(CFTypeRef a, CFTypeRef b);
    /// How many holds on the object no count records (CFGetRetainCount shows them); null for
    /// none.
    CFIndex (*uncountedHolds)(CFTypeRef object) = nullptr;
};

enum : CFTypeID {
    kCFStringTypeID = 1,
    kCFURLTypeID,
    kCFRunLoopTypeID,
    kCFRunLoopTimerTypeID,
};

/// The first bytes of every object. Its layout is that of the head of a compile-time string
/// (class word, 32-bit flags, then 4 bytes clang leaves as padding), so both kinds of string
/// share one layout; objects made at run time keep their reference count in those 4 bytes.
/// The count is atomic because the last release may come from any thread.
struct CFObjectHeader {
    explicit CFObjectHeader(const CFClass& cls) : isa(&cls) {}

    const void* isa;
    uint32_t flags = 0;
    mutable std::atomic<uint32_t> refs{1};
};

/// Stops the process with `message` on stderr: for misuse that the real platform answers
/// the same way, where carrying on would only hide the fault.
[[noreturn]] void fatal(const char* message);

/// The class of `object`, or null for null.
const CFClass* classOf(CFTypeRef object);

/// True for objects laid down by the compiler: they are never retained, released or freed.
bool isImmortal(CFTypeRef object);

/// `object` seen as a `T` when it is one (its class has `typeID`), null otherwise; lets every
/// public function answer a wrong or null argument with an early return.
template <typename T> T* cast(CFTypeRef object, CFTypeID typeID) {
    const CFClass* cls = classOf(object);
    if (cls == nullptr || cls->typeID != typeID)
        return nullptr;
    return static_cast<T*>(const_cast<void*>(object));
}

} // namespace auwrap::cf
