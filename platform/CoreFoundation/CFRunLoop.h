// Per-thread run loops with modes, and the timers they fire.
//
// Threads: a loop, its modes and the timers scheduled in it are changed only on the loop's
// own thread; such calls made on another thread are ignored. CFRunLoopStop,
// CFRunLoopWakeUp and CFRunLoopIsWaiting may be called from any thread.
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
    kCFRunLoopRunFinished = 1,      ///< nothing is scheduled in the mode
    kCFRunLoopRunStopped = 2,       ///< CFRunLoopStop ended the run
    kCFRunLoopRunTimedOut = 3,      ///< the run's time ran out
    kCFRunLoopRunHandledSource = 4, ///< a timer fired and the caller asked to return then
};

CF_EXPORT extern const CFRunLoopMode kCFRunLoopDefaultMode;
/// Pseudo-mode: an item added here is scheduled in every common mode, present and future.
CF_EXPORT extern const CFRunLoopMode kCFRunLoopCommonModes;

CF_EXPORT CFTypeID CFRunLoopGetTypeID(void);
/// The calling thread's run loop, made on first use.
CF_EXPORT CFRunLoopRef CFRunLoopGetCurrent(void);
/// The run loop of the process's main thread.
CF_EXPORT CFRunLoopRef CFRunLoopGetMain(void);

/// Runs the current thread's loop in the default mode until stopped or nothing is left.
CF_EXPORT void CFRunLoopRun(void);
CF_EXPORT CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                                Boolean returnAfterSourceHandled);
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
/// fireDate + k * interval; an interval of 0 or less makes it one-shot. The caller owns
/// the one reference it returns. The context is copied; its retain is applied to info.
CF_EXPORT CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate,
                                                 CFTimeInterval interval, CFOptionFlags flags,
                                                 CFIndex order, CFRunLoopTimerCallBack callout,
                                                 CFRunLoopTimerContext* context);
CF_EXPORT void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
CF_EXPORT void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
CF_EXPORT Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer,
                                         CFRunLoopMode mode);
/// When the earliest timer queued in `mode` of the calling thread's loop is due; 0 when
/// none is (a timer whose callout is running is not queued).
CF_EXPORT CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef loop, CFRunLoopMode mode);
/// The timer never fires again and leaves every mode of its run loop.
CF_EXPORT void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
CF_EXPORT Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CF_EXPORT CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
/// Moves the timer's grid so that its next firing is at `fireDate`.
CF_EXPORT void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CF_EXPORT CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
CF_EXPORT Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer);
CF_EXPORT CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer);

CF_EXTERN_C_END
