#include <Foundation/NSObject.h>

#include "AutoreleasePoolInternal.h"
#include "ClassHierarchyInternal.h"
#include <Foundation/NSString.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <objc/runtime.h>

namespace {

// The runtime's objects carry nothing but their class pointer (compile-time strings depend
// on it), so the count lives in front of each allocation instead. It counts the references
// beyond the first: a fresh zeroed block already holds the one +alloc hands out.
struct alignas(16) ReferenceCount {
    std::atomic<NSUInteger> extra{0};
};

ReferenceCount *referenceCountOf(id object) {
    return reinterpret_cast<ReferenceCount *>(reinterpret_cast<char *>(object) -
                                              sizeof(ReferenceCount));
}

// The compiler lays a protocol out as {version, name, ...}; the runtime makes the first word
// a class pointer, and registers the protocol by name, only once a class adopting it is
// loaded. So a protocol merely named with @protocol() in a binary where nothing adopts it
// is no runtime object yet, and each binary carries its own copy: a protocol is therefore
// identified by its name, through the copy the runtime registered.
struct EmittedProtocol {
    const void *classOrVersion;
    const char *name;
};

bool classConformsTo(Class cls, Protocol *protocol) {
    const char *name =
        protocol != nullptr ? reinterpret_cast<const EmittedProtocol *>(protocol)->name : nullptr;
    Protocol *registered = name != nullptr ? objc_getProtocol(name) : nullptr;
    if (registered == nullptr) {
        return false;
    }
    for (Class current = cls; current != Nil; current = class_getSuperclass(current)) {
        if (class_conformsToProtocol(current, registered)) {
            return true;
        }
    }
    return false;
}

} // namespace

@implementation NSObject

+ (instancetype)alloc {
    void *block = std::calloc(1, sizeof(ReferenceCount) + class_getInstanceSize(self));
    if (block == nullptr) {
        return nil;
    }
    new (block) ReferenceCount;
    id object = reinterpret_cast<id>(static_cast<char *>(block) + sizeof(ReferenceCount));
    object_setClass(object, self);
    return object;
}

+ (instancetype)new {
    return [[self alloc] init];
}

- (instancetype)init {
    return self;
}

- (void)dealloc {
    ReferenceCount *count = referenceCountOf(self);
    count->~ReferenceCount();
    std::free(count);
}

- (instancetype)retain {
    referenceCountOf(self)->extra.fetch_add(1, std::memory_order_relaxed);
    return self;
}

- (oneway void)release {
    // Whoever drops the last reference must see every write made through the others.
    if (referenceCountOf(self)->extra.fetch_sub(1, std::memory_order_acq_rel) == 0) {
        [self dealloc];
    }
}

- (instancetype)autorelease {
    auwrap::autoreleaseIntoCurrentPool(self);
    return self;
}

- (NSUInteger)retainCount {
    return referenceCountOf(self)->extra.load(std::memory_order_relaxed) + 1;
}

+ (id)retain {
    return self;
}

+ (oneway void)release {
}

+ (id)autorelease {
    return self;
}

+ (NSUInteger)retainCount {
    return NSUIntegerMax;
}

+ (Class)class {
    return self;
}

- (Class)class {
    return object_getClass(self);
}

- (BOOL)isKindOfClass:(Class)aClass {
    return auwrap::classInheritsFrom(object_getClass(self), aClass);
}

- (BOOL)respondsToSelector:(SEL)aSelector {
    return aSelector != nullptr && class_respondsToSelector(object_getClass(self), aSelector);
}

+ (BOOL)conformsToProtocol:(Protocol *)aProtocol {
    return classConformsTo(self, aProtocol);
}

- (BOOL)conformsToProtocol:(Protocol *)aProtocol {
    return classConformsTo(object_getClass(self), aProtocol);
}

- (BOOL)isEqual:(id)object {
    return self == object;
}

- (NSUInteger)hash {
    return reinterpret_cast<NSUInteger>(self);
}

+ (NSString *)description {
    return [NSString stringWithUTF8String:class_getName(self)];
}

- (NSString *)description {
    char text[256];
    std::snprintf(text, sizeof text, "<%s: %p>", class_getName(object_getClass(self)),
                  static_cast<void *>(self));
    return [NSString stringWithUTF8String:text];
}

@end
