#include <Foundation/NSAutoreleasePool.h>

#include "AutoreleasePoolInternal.h"

#include <algorithm>
#include <cstdio>
#include <objc/runtime.h>
#include <vector>

namespace {

struct OpenPool {
    NSAutoreleasePool *pool;
    std::vector<id> references;
};

// The calling thread's open pools, innermost last.
struct ThreadPools {
    std::vector<OpenPool> open;
    ~ThreadPools();
};

thread_local ThreadPools threadPools;
// Outlives threadPools, so that an autorelease during the thread's teardown sees no pool
// instead of a destroyed one.
thread_local bool threadPoolsGone = false;

// Pools a thread leaves open when it ends keep their references: draining them this late
// would run deallocs while the thread's other state is already being torn down.
ThreadPools::~ThreadPools() { threadPoolsGone = true; }

bool drainThrough(NSAutoreleasePool *pool) {
    if (threadPoolsGone) {
        return false;
    }
    std::vector<OpenPool> &open = threadPools.open;
    auto found = std::find_if(open.begin(), open.end(),
                              [pool](const OpenPool &entry) { return entry.pool == pool; });
    if (found == open.end()) {
        return false;
    }
    const size_t depth = static_cast<size_t>(found - open.begin());
    // A release may autorelease more into the innermost pool, or open and drain pools of
    // its own, so nothing is held across it: the innermost entry is looked up afresh.
    while (open.size() > depth) {
        OpenPool &innermost = open.back();
        if (!innermost.references.empty()) {
            id object = innermost.references.back();
            innermost.references.pop_back();
            [object release];
            continue;
        }
        NSAutoreleasePool *drained = innermost.pool;
        open.pop_back();
        [drained dealloc];
    }
    return true;
}

} // namespace

void auwrap::autoreleaseIntoCurrentPool(id object) {
    if (threadPoolsGone || threadPools.open.empty()) {
        std::fprintf(stderr, "%s autoreleased with no autorelease pool in place; it leaks\n",
                     class_getName(object_getClass(object)));
        return;
    }
    threadPools.open.back().references.push_back(object);
}

@implementation NSAutoreleasePool

- (instancetype)init {
    self = [super init];
    if (self != nil && !threadPoolsGone) {
        threadPools.open.push_back(OpenPool{self, {}});
    }
    return self;
}

- (void)drain {
    if (!drainThrough(self)) {
        std::fprintf(stderr, "NSAutoreleasePool %p is not open on this thread; not drained\n",
                     static_cast<void *>(self));
    }
}

- (oneway void)release {
    [self drain];
}

- (instancetype)retain {
    return self;
}

- (instancetype)autorelease {
    return self;
}

@end
