// Per-thread run loops with modes, and the timers they fire.
//
// Threads: a loop runs only on its own thread. Adding, removing, invalidating and
// re-dating timers, and reading them, are safe from any thread, also for another thread's
// loop; so are CFRunLoopStop, CFRunLoopWakeUp, CFRunLoopIsWaiting, CFRunLoopAddCommonMode,
// CFRunLoopCopyCurrentMode and CFRunLoopGetNextTimerFireDate. A sleeping loop wakes for a
// change that makes it due earlier, and for no other.
#pragma once

#include "CFBase.h"
#include "CFDate.h"
#include "CFString.h"

CF_EXTERN_C_BEGIN

typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;
typedef CFStringRef CFRunLoopMode;

typedef SInt32 CFRunLoopRunResult;
enum {
    /// Nothing is scheduled in the mode. Never for the main thread's common modes, which
    /// stand for its main queue.
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,       ///< CFRunLoopStop ended the run
    kCFRunLoopRunTimedOut = 3,      ///< the run's time ran out
    kCFRunLoopRunHandledSource = 4, ///< a source was handled; timers are no sources
};

CF_EXPORT extern const CFRunLoopMode kCFRunLoopDefaultMode;
/// Pseudo-mode: an item added here is scheduled in every common mode, present and future.
CF_EXPORT extern const CFRunLoopMode kCFRunLoopCommonModes;

CF_EXPORT CFTypeID CFRunLoopGetTypeID(void);
/// The calling thread's run loop, made on first use.
CF_EXPORT CFRunLoopRef CFRunLoopGetCurrent(void);
/// The run loop of the process's main thread.
CF_EXPORT CFRunLoopRef CFRunLoopGetMain(void);

/// Runs the current thread's loop in the default mode until stopped or, except on the main
/// thread, until nothing is left.
CF_EXPORT void CFRunLoopRun(void);
/// Runs the current thread's loop in `mode` for `seconds`. When several results apply at
/// the end of a pass, timed out comes before stopped, and stopped before finished. A timer
/// firing is not a handled source, so with timers alone `returnAfterSourceHandled` changes
/// nothing.
CF_EXPORT CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                                Boolean returnAfterSourceHandled);
/// The mode of the innermost run in progress on `loop`, retained; NULL when none is.
CF_EXPORT CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef loop);
/// Ends the innermost run of `loop`. Safe from any thread.
CF_EXPORT void CFRunLoopStop(CFRunLoopRef loop);
/// Wakes `loop` from its sleep so that it looks at its timers again. Safe from any thread.
CF_EXPORT void CFRunLoopWakeUp(CFRunLoopRef loop);
/// Whether `loop` is asleep waiting for its next due point.
CF_EXPORT Boolean CFRunLoopIsWaiting(CFRunLoopRef loop);
/// Makes `mode` common: it receives every item added to kCFRunLoopCommonModes.
CF_EXPORT void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFRunLoopMode mode);

typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

typedef struct {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
} CFRunLoopTimerContext;

CF_EXPORT CFTypeID CFRunLoopTimerGetTypeID(void);
/// A timer first due at `fireDate` and then every `interval` seconds on the grid
/// fireDate + k * interval (from the moment it is scheduled when that date has passed); an
/// interval of 0 or less makes it one-shot, and a NaN interval stops the process. The
/// caller owns the one reference it returns. The context is copied; its retain is applied
/// to info, and its release when the timer is invalidated (or freed while still valid).
CF_EXPORT CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate,
                                                 CFTimeInterval interval, CFOptionFlags flags,
                                                 CFIndex order, CFRunLoopTimerCallBack callout,
                                                 CFRunLoopTimerContext* context);
CF_EXPORT void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
CF_EXPORT void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
CF_EXPORT Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer,
                                         CFRunLoopMode mode);
/// When the earliest timer queued in `mode` of `loop` is due; 0 when none is (a timer
/// whose callout is running is not queued).
CF_EXPORT CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef loop, CFRunLoopMode mode);
/// The timer leaves every mode of its run loop and never fires again once this returns,
/// except for a callout of it already under way, which finishes (and keeps the info alive
/// until it does). The context's release is called on the info, once.
CF_EXPORT void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
CF_EXPORT Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
/// 0 for an invalid timer.
CF_EXPORT CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
/// Moves the timer's grid so that its next firing is at `fireDate` (or at once, and the
/// grid from then, when that date has passed). A one-shot timer re-dated by its own callout
/// is still invalidated when the callout returns.
CF_EXPORT void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
/// The interval as given; 0 for one given below zero.
CF_EXPORT CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
CF_EXPORT Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer);
CF_EXPORT CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer);
/// Copies the timer's context (with the info it keeps) into `context`.
CF_EXPORT void CFRunLoopTimerGetContext(CFRunLoopTimerRef timer, CFRunLoopTimerContext* context);
/// How late the timer may fire so that it shares a wake-up with a later timer; never early.
/// 0 by default.
CF_EXPORT CFTimeInterval CFRunLoopTimerGetTolerance(CFRunLoopTimerRef timer);
/// Sets the tolerance: below zero is 0, and a repeating timer's is at most half its interval.
CF_EXPORT void CFRunLoopTimerSetTolerance(CFRunLoopTimerRef timer, CFTimeInterval tolerance);

CF_EXTERN_C_END
