// Reference counting, equality and type identity for every object of the library.
#include "CFObjectInternal.h"
#include "CFStringInternal.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

// Every object is made on the ordinary heap, so the allocator argument carries no
// information and the default allocator needs no object behind it.
const CFAllocatorRef kCFAllocatorDefault = nullptr;

namespace auwrap::cf {

bool isImmortal(CFTypeRef object) {
    return isConstantString(object);
}

void fatal(const char* message) {
    std::fprintf(stderr, "CoreFoundation: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

const CFClass* classOf(CFTypeRef object) {
    if (object == nullptr)
        return nullptr;
    if (isConstantString(object))
        return &kStringClass;
    return static_cast<const CFClass*>(static_cast<const CFObjectHeader*>(object)->isa);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

CFTypeRef CFRetain(CFTypeRef object) {
    if (object == nullptr)
        fatal("CFRetain called with NULL");
    if (!isImmortal(object))
        static_cast<const CFObjectHeader*>(object)->refs.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object == nullptr)
        fatal("CFRelease called with NULL");
    if (isImmortal(object))
        return;
    // acq_rel: the thread that frees the object must see every write made by the threads
    // that released it before.
    if (static_cast<const CFObjectHeader*>(object)->refs.fetch_sub(1, std::memory_order_acq_rel) ==
        1)
        classOf(object)->finalize(object);
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    if (object == nullptr)
        fatal("CFGetRetainCount called with NULL");
    if (isImmortal(object))
        return LONG_MAX;
    const CFClass* cls = classOf(object);
    const CFIndex uncounted = cls->uncountedHolds != nullptr ? cls->uncountedHolds(object) : 0;
    return static_cast<CFIndex>(
               static_cast<const CFObjectHeader*>(object)->refs.load(std::memory_order_relaxed)) +
           uncounted;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    if (a == nullptr || b == nullptr)
        fatal("CFEqual called with NULL");
    if (a == b)
        return true;
    const CFClass* cls = classOf(a);
    if (cls != classOf(b) || cls->equal == nullptr)
        return false;
    return cls->equal(a, b);
}

CFTypeID CFGetTypeID(CFTypeRef object) {
    const CFClass* cls = classOf(object);
    return cls != nullptr ? cls->typeID : 0;
}
