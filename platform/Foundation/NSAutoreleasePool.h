// Autorelease pools: each thread keeps its own stack of them.
//
// -autorelease puts a reference into the innermost pool of the calling thread; draining
// the pool releases each of its references, the latest first (an object autoreleased twice
// is released twice). Draining a pool first drains every pool opened inside it that is
// still open, and references autoreleased while a pool drains are released by that same
// drain. With no pool in place, -autorelease leaks and says so on stderr.
#pragma once

#include <Foundation/NSObject.h>

@interface NSAutoreleasePool : NSObject
/// Drains the pool and frees it. Pools are not reference counted: -release does the same,
/// and -retain and -autorelease do nothing.
- (void)drain;
@end
