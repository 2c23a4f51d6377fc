/*
 * Absolute time and its offset from 1970, both taken from the library's clock.
 */
#include "ClockInternal.h"

#include <CoreFoundation/CFDate.h>

const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = auwrap::cf::clock::kSecondsFrom1970To2001;

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
    return auwrap::cf::clock::absoluteNow();
}
