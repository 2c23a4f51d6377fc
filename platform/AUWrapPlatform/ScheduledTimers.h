// A look at the timers a run loop holds: which are scheduled, in which modes, with what
// callout and interval, and how often each has fired. For hosts and tests that check what
// loaded code leaves on a loop (`auwrap-host --check`); the real frameworks have no such
// call, and product code never includes this header.
#pragma once

#include <CoreFoundation/CFRunLoop.h>

#include <stdint.h>

CF_EXTERN_C_BEGIN

/// One timer scheduled in a loop, as it was when the loop was looked at.
typedef struct AUWrapScheduledTimer {
    /// Held for the length of the visit.
    CFRunLoopTimerRef timer;
    /// The function the loop calls when it fires: dladdr() tells which binary holds it.
    CFRunLoopTimerCallBack callout;
    /// Seconds between firings; 0 for a one-shot timer.
    CFTimeInterval interval;
    /// How many times the loop has called its callout so far.
    uint64_t firings;
    /// It was added to kCFRunLoopCommonModes, so it follows every common mode.
    Boolean inCommonModes;
    /// The names of the modes it is scheduled in, common ones included.
    CFIndex modeCount;
    const CFStringRef* modes;
} AUWrapScheduledTimer;

typedef void (*AUWrapScheduledTimerVisitor)(const AUWrapScheduledTimer* timer, void* context);

/// Calls `visit` once for each valid timer scheduled in `loop`, in any of its modes, a
/// timer whose callout is running included. The loop is looked at under its locks, and the
/// visits come after they are released: a visitor may do anything with the loop, its
/// timers included. Answers how many timers were visited; 0 for anything but a loop.
CF_EXPORT CFIndex AUWrapRunLoopVisitTimers(CFRunLoopRef loop, AUWrapScheduledTimerVisitor visit,
                                           void* context);

/// How many times a loop has called `timer`'s callout; 0 for anything but a timer.
CF_EXPORT uint64_t AUWrapRunLoopTimerFirings(CFRunLoopTimerRef timer);

CF_EXTERN_C_END
