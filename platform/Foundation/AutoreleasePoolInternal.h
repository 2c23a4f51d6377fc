// Internal: the hand-over from -[NSObject autorelease] to the thread's pools.
#pragma once

#include <objc/objc.h>

namespace auwrap {

/// Puts `object` into the innermost pool of the calling thread. With no pool in place the
/// reference leaks, and one line on stderr names the object's class.
void autoreleaseIntoCurrentPool(id object);

} // namespace auwrap
