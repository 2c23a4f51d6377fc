// What another event loop on the same thread needs to run as one loop with ours: a
// descriptor to wait on, a way to run what is due without sleeping, and a hook through which
// our loop lets the other one serve its own work while it waits. The join with the
// Foundation run loop is built on these; the real frameworks need no such calls, and
// product code never includes this header.
#pragma once

#include <CoreFoundation/CFRunLoop.h>

CF_EXTERN_C_BEGIN

/// The loop's one descriptor: readable once the point it was last readied for has come
/// (AUWrapRunLoopReadyToWait, or a wait of the loop itself), or when the loop is woken
/// (CFRunLoopWakeUp, or a change from another thread that makes it due earlier). -1 for
/// anything but a loop, or when the system gave no descriptor.
CF_EXPORT int AUWrapRunLoopGetDescriptor(CFRunLoopRef loop);

/// Before another event loop blocks on the calling thread while it runs `mode`: readies the
/// descriptor for the mode's next due timer, so that it is readable once that timer is due
/// (at once when it is due already), and answers whether it is due already. `mayWait`
/// says whether the other loop may block at all (its limit has not passed). On the manual
/// clock nothing sleeps: a wait that may block jumps time to that timer's point instead, and
/// the descriptor is readable at once.
CF_EXPORT Boolean AUWrapRunLoopReadyToWait(CFRunLoopMode mode, Boolean mayWait);

/// Takes the wake-ups that have arrived on the calling thread's loop, so that its
/// descriptor stops being readable for them.
CF_EXPORT void AUWrapRunLoopTakeWakeUps(void);

/// Makes the calling thread's loop descriptor readable now, so that the other loop's wait
/// about to begin ends at once: for work the other loop took in outside its own wait (an
/// event it queued for itself) that none of its descriptors will tell it of.
CF_EXPORT void AUWrapRunLoopWakeOwnWait(void);

/// Runs the timers of `mode` that are due now on the calling thread's loop, without
/// sleeping, as a run of its own nested in whatever runs (CFRunLoopStop from one of its
/// callouts ends it, and no more), after taking the wake-ups. Answers how many fired.
CF_EXPORT CFIndex AUWrapRunLoopRunDue(CFRunLoopMode mode);

/// Calls `visit` with the name of each common mode of `loop` (the default mode among them),
/// after the loop's lock is released.
CF_EXPORT void AUWrapRunLoopVisitCommonModes(CFRunLoopRef loop,
                                             void (*visit)(CFRunLoopMode mode, void* context),
                                             void* context);

/// Another event loop joined to a thread's loop.
typedef struct AUWrapForeignLoop {
    /// Called where a run of our loop in `mode` would sleep: serve the other loop's work for
    /// `mode`, waiting at most `seconds` (0: not at all) for it or for the loop's descriptor,
    /// which is readied for the run's next due point beforehand. Returning early is harmless.
    void (*wait)(void* info, CFRunLoopMode mode, CFTimeInterval seconds);
    void* info;
} AUWrapForeignLoop;

/// Joins another event loop to `loop`, which must be the calling thread's (otherwise
/// nothing happens); NULL parts it again. The structure is copied.
CF_EXPORT void AUWrapRunLoopSetForeignLoop(CFRunLoopRef loop, const AUWrapForeignLoop* foreign);

CF_EXTERN_C_END
