// <AUWrapPlatform/ScheduledTimers.h>: the timers of a loop, seen from outside it. Every
// live timer is on one list, so that a loop's timers are found whatever queues its modes
// keep and whether or not a timer's callout is running; this file is the only reader of a
// loop's insides on behalf of AUWrapRunLoopVisitTimers.
#include "RunLoopInternal.h"

#include <AUWrapPlatform/ScheduledTimers.h>

#include <mutex>
#include <new>
#include <vector>

namespace auwrap::cf {

namespace {

/// Every timer made and not yet finalized, linked through the timers themselves, so that
/// joining the list never allocates. Taken before any timer's or loop's lock.
struct LiveTimers {
    std::mutex mutex;
    __CFRunLoopTimer* first = nullptr;
};

/// Made before any code runs and never destroyed: a timer is made without allocating more
/// than itself, and timers may be finalized while the process exits.
union NeverDestroyedLiveTimers {
    LiveTimers timers;
    constexpr NeverDestroyedLiveTimers() : timers() {}
    ~NeverDestroyedLiveTimers() {}
};
constinit NeverDestroyedLiveTimers gLiveTimers;

LiveTimers& liveTimers() {
    return gLiveTimers.timers;
}

struct TimerSnapshot {
    AUWrapScheduledTimer seen;
    std::vector<CFStringRef> modes;
};

/// What `timer` is in `loop`, taken under both locks; false when it is not scheduled there.
bool snapshotIfScheduledIn(__CFRunLoop* loop, __CFRunLoopTimer* timer, TimerSnapshot& snapshot) {
    const TimerGuard guard(timer);
    if (guard.loop() != loop || !timer->isValid())
        return false;
    for (const auto& mode : loop->modes)
        if (timer->slots.find(mode.get()) != nullptr)
            snapshot.modes.push_back(mode->name);
    snapshot.seen.timer = timer;
    snapshot.seen.callout = timer->callout;
    snapshot.seen.interval = timer->interval;
    snapshot.seen.firings = timer->firings.load(std::memory_order_relaxed);
    snapshot.seen.inCommonModes = timer->commonIndex != kNotCommon;
    // The loop holds the timer while it is scheduled, so it cannot be going away.
    CFRetain(timer);
    return true;
}

} // namespace

void joinLiveTimers(__CFRunLoopTimer* timer) {
    LiveTimers& live = liveTimers();
    const std::lock_guard<std::mutex> lock(live.mutex);
    timer->nextLive = live.first;
    if (live.first != nullptr)
        live.first->previousLive = timer;
    live.first = timer;
}

void leaveLiveTimers(__CFRunLoopTimer* timer) {
    LiveTimers& live = liveTimers();
    const std::lock_guard<std::mutex> lock(live.mutex);
    if (timer->previousLive != nullptr)
        timer->previousLive->nextLive = timer->nextLive;
    else
        live.first = timer->nextLive;
    if (timer->nextLive != nullptr)
        timer->nextLive->previousLive = timer->previousLive;
}

} // namespace auwrap::cf

using namespace auwrap::cf;

CFIndex AUWrapRunLoopVisitTimers(CFRunLoopRef loop, AUWrapScheduledTimerVisitor visit,
                                 void* context) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || visit == nullptr)
        return 0;
    std::vector<TimerSnapshot> snapshots;
    {
        LiveTimers& live = liveTimers();
        const std::lock_guard<std::mutex> lock(live.mutex);
        for (__CFRunLoopTimer* timer = live.first; timer != nullptr; timer = timer->nextLive) {
            TimerSnapshot snapshot{};
            if (snapshotIfScheduledIn(loop, timer, snapshot))
                snapshots.push_back(std::move(snapshot));
        }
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
