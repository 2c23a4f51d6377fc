// <AUWrapPlatform/ScheduledTimers.h>: the timers of a loop, seen from outside it. Each loop
// keeps a list of the timers scheduled in it, whatever queues its modes keep and whether or
// not a timer's callout is running; this file is the only reader of a loop's insides on
// behalf of AUWrapRunLoopVisitTimers. The list is kept under the loop's lock, which joining
// and leaving the loop hold anyway: making and finalizing a timer take no lock for it.
#include "RunLoopInternal.h"

#include <AUWrapPlatform/ScheduledTimers.h>

#include <mutex>
#include <vector>

namespace auwrap::cf {

namespace {

struct TimerSnapshot {
    AUWrapScheduledTimer seen;
    std::vector<CFStringRef> modes;
};

/// What a timer scheduled in `loop` is there. Under the loop's lock, which guards every
/// field read here but the atomic ones.
TimerSnapshot snapshotOf(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    TimerSnapshot snapshot{};
    for (const auto& mode : loop->modes)
        if (timer->slots.find(mode.get()) != nullptr)
            snapshot.modes.push_back(mode->name);
    snapshot.seen.timer = timer;
    snapshot.seen.callout = timer->callout;
    snapshot.seen.interval = timer->interval;
    snapshot.seen.firings = timer->firings.load(std::memory_order_relaxed);
    snapshot.seen.inCommonModes = timer->commonIndex != kNotCommon;
    return snapshot;
}

} // namespace

void joinLoopTimers(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    timer->previousInLoop = nullptr;
    timer->nextInLoop = loop->firstScheduled;
    if (loop->firstScheduled != nullptr)
        loop->firstScheduled->previousInLoop = timer;
    loop->firstScheduled = timer;
}

void leaveLoopTimers(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->previousInLoop != nullptr)
        timer->previousInLoop->nextInLoop = timer->nextInLoop;
    else
        loop->firstScheduled = timer->nextInLoop;
    if (timer->nextInLoop != nullptr)
        timer->nextInLoop->previousInLoop = timer->previousInLoop;
    timer->previousInLoop = timer->nextInLoop = nullptr;
}

} // namespace auwrap::cf

using namespace auwrap::cf;

CFIndex AUWrapRunLoopVisitTimers(CFRunLoopRef loop, AUWrapScheduledTimerVisitor visit,
                                 void* context) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || visit == nullptr)
        return 0;
    std::vector<TimerSnapshot> snapshots;
    {
        const std::lock_guard<std::mutex> lock(loop->lock);
        for (__CFRunLoopTimer* timer = loop->firstScheduled; timer != nullptr;
             timer = timer->nextInLoop)
            if (timer->isValid())
                snapshots.push_back(snapshotOf(loop, timer));
        // Held for the visits, once nothing can throw any more. The loop holds each timer
        // while it is scheduled, so none can be going away.
        for (const TimerSnapshot& snapshot : snapshots)
            CFRetain(snapshot.seen.timer);
    }
    for (TimerSnapshot& snapshot : snapshots) {
        snapshot.seen.modeCount = static_cast<CFIndex>(snapshot.modes.size());
        snapshot.seen.modes = snapshot.modes.data();
        visit(&snapshot.seen, context);
    }
    for (const TimerSnapshot& snapshot : snapshots)
        CFRelease(snapshot.seen.timer);
    return static_cast<CFIndex>(snapshots.size());
}

uint64_t AUWrapRunLoopTimerFirings(CFRunLoopTimerRef timer) {
    if (!isTimer(timer))
        return 0;
    return timer->firings.load(std::memory_order_relaxed);
}
