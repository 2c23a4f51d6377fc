// Running a loop: firing due timers, sleeping until the next one, and ending a run.
#include "CFStringInternal.h"
#include "ClockInternal.h"
#include "RunLoopInternal.h"

#include <algorithm>
#include <limits>

namespace auwrap::cf {

namespace {

/// One run of a loop, nested in those already in progress. A stop names the run it ends by
/// its depth; a stop left over from an earlier run at the same depth is dropped here.
class RunScope {
public:
    explicit RunScope(__CFRunLoop* loop) : loop_(loop), depth_(++loop->runDepth) { takeStop(); }
    ~RunScope() { --loop_->runDepth; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    /// True (once) when CFRunLoopStop asked for this run to end.
    bool takeStop() {
        // A plain load first: a stop is rare, and the exchange costs a locked instruction.
        int expected = depth_;
        return loop_->stopDepth.load(std::memory_order_relaxed) == depth_ &&
               loop_->stopDepth.compare_exchange_strong(expected, 0);
    }

private:
    __CFRunLoop* loop_;
    int depth_;
};

/// The span of one timer's callout: the timer is retained (the callout may release it)
/// and parked (a nested run must not fire it). Afterwards, unless the callout took it out
/// of the loop, it goes back at the date the callout set or at its next grid point after
/// the callout ended (so a slow callout skips missed points instead of bursting), and a
/// one-shot timer is invalidated. A destructor, so that a callout that throws leaves the
/// loop intact.
class Firing {
public:
    Firing(__CFRunLoop* loop, __CFRunLoopTimer* timer) : loop_(loop), timer_(timer) {
        CFRetain(timer);
        parkTimer(timer);
        timer->firing = true;
        timer->rescheduledWhileFiring = false;
    }

    ~Firing() {
        __CFRunLoopTimer* timer = timer_;
        timer->firing = false;
        if (timer->loop == loop_ && timer->valid) {
            if (timer->rescheduledWhileFiring) {
                unparkTimer(timer);
            } else if (!timer->repeats()) {
                timer->valid = false;
                unscheduleTimer(timer);
            } else {
                const int64_t now = clock::now();
                timer->nextDue = nextGridPoint(*timer, now);
                timer->queuedDue = timer->nextDue;
                unparkTimer(timer);
            }
        }
        CFRelease(timer);
    }

    Firing(const Firing&) = delete;
    Firing& operator=(const Firing&) = delete;

private:
    __CFRunLoop* loop_;
    __CFRunLoopTimer* timer_;
};

/// Fires, earliest first, the timers of `mode` that were due when the pass began. A timer
/// scheduled during the pass is queued at or after that moment with a later join order,
/// and one that fired goes back after it, so the pass cannot run on forever.
CFIndex fireDueTimers(__CFRunLoop* loop, RunLoopMode* mode, int64_t passStart) {
    const uint64_t passSeq = loop->nextSeq;
    CFIndex fired = 0;
    while (!mode->queue.empty()) {
        const TimerQueueEntry& next = mode->queue.top();
        if (next.due > passStart || (next.due == passStart && next.seq >= passSeq))
            break;
        __CFRunLoopTimer* timer = next.timer;
        const Firing firing(loop, timer);
        if (timer->callout != nullptr)
            timer->callout(timer, timer->context.info);
        ++fired;
    }
    return fired;
}

int64_t deadlineAfter(int64_t now, CFTimeInterval seconds) {
    if (!(seconds > 0))
        return now;
    const int64_t span = clock::spanFromSeconds(seconds);
    // Saturating: CFRunLoopRun asks for centuries.
    return span < std::numeric_limits<int64_t>::max() - now ? now + span
                                                            : std::numeric_limits<int64_t>::max();
}

/// Waits until `wakeAt`, a stop or a wake-up. On the manual clock, jumps there instead.
void sleepUntil(__CFRunLoop* loop, int64_t wakeAt, int64_t now) {
    if (clock::readManualClock()) {
        clock::advanceManualClockTo(wakeAt);
        return;
    }
    loop->waiting = true;
    loop->wakeup.waitUntil(wakeAt, now);
    loop->waiting = false;
}

} // namespace

} // namespace auwrap::cf

using namespace auwrap::cf;

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode modeName, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled) {
    __CFRunLoop* loop = CFRunLoopGetCurrent();
    if (loop == nullptr || !isString(modeName))
        return kCFRunLoopRunFinished;
    // Modes live as long as their loop, so the pointer stays good through any callout.
    RunLoopMode* mode = findMode(loop, modeName);
    if (mode == nullptr || mode->isEmpty())
        return kCFRunLoopRunFinished;
    RunScope run(loop);
    int64_t now = clock::now();
    const int64_t deadline = deadlineAfter(now, seconds);
    for (;;) {
        const CFIndex fired = fireDueTimers(loop, mode, now);
        // Timers are the only sources this platform has, so a firing is a handled source.
        if (returnAfterSourceHandled && fired > 0)
            return kCFRunLoopRunHandledSource;
        if (run.takeStop())
            return kCFRunLoopRunStopped;
        if (mode->isEmpty())
            return kCFRunLoopRunFinished;
        // Callouts take time. Without any, the reading is a few instructions old, which can
        // only make the sleep below end later, never earlier.
        if (fired > 0)
            now = clock::now();
        if (now >= deadline)
            return kCFRunLoopRunTimedOut;
        // With only parked timers left, nothing is due before the deadline.
        const int64_t wakeAt =
            mode->queue.empty() ? deadline : std::min(mode->queue.top().due, deadline);
        sleepUntil(loop, wakeAt, now);
        now = clock::now();
    }
}

void CFRunLoopRun(void) {
    // A run ends by a stop or when nothing is left; a timeout (after centuries) just
    // starts the next one.
    for (;;) {
        const CFRunLoopRunResult result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, false);
        if (result == kCFRunLoopRunStopped || result == kCFRunLoopRunFinished)
            return;
    }
}

void CFRunLoopStop(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return;
    // A stop while no run is in progress changes nothing for later runs.
    const int depth = loop->runDepth.load();
    if (depth == 0)
        return;
    loop->stopDepth.store(depth);
    // The loop's own thread is not asleep: it will see the stop when the callout returns.
    if (!isCallingThreadLoop(loop))
        loop->wakeup.signal();
}

void CFRunLoopWakeUp(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return;
    if (!isCallingThreadLoop(loop))
        loop->wakeup.signal();
}

Boolean CFRunLoopIsWaiting(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return false;
    return loop->waiting.load();
}
