// Running a loop: firing due timers, sleeping until the next one, and ending a run. Which
// timers fire when is decided in TimerFiringRules.h.
#include "CFStringInternal.h"
#include "ClockInternal.h"
#include "RunLoopInternal.h"
#include "TimerFiringRules.h"

#include <algorithm>
#include <limits>

namespace auwrap::cf {

namespace {

/// One run of a loop, nested in those already in progress. A stop names the run it ends by
/// its depth; a stop left over from an earlier run at the same depth is dropped here.
class RunScope {
public:
    RunScope(__CFRunLoop* loop, RunLoopMode* mode)
        : loop_(loop), depth_(++loop->runDepth), outerMode_(loop->currentMode.exchange(mode)) {
        takeStop();
    }
    ~RunScope() {
        loop_->currentMode.store(outerMode_);
        --loop_->runDepth;
    }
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
    RunLoopMode* outerMode_;
};

/// The span of one timer's callout, entered with the loop's lock held (`lock`) and the
/// timer due first in a queue. The timer is parked (a nested run must not fire it) and the
/// lock is released for the callout. Afterwards, unless the callout took it out of the loop,
/// it goes back as the firing rules say, and the lock is held again. A destructor, so that a
/// callout that throws leaves the loop intact.
///
/// The usual firing takes no reference and counts nothing in the timer's state: while the
/// timer stays parked here, the loop's own reference keeps it alive, and an invalidation sees
/// it parked and leaves its info to this callout. Taking it out of the loop hands that
/// reference and a count in its state to this callout (see detachIfUnscheduled), which then
/// lets go of both. This saves four locked instructions a firing.
class Callout {
public:
    Callout(__CFRunLoop* loop, __CFRunLoopTimer* timer, std::unique_lock<std::mutex>& lock)
        : loop_(loop), timer_(timer), lock_(lock) {
        parkTimer(timer);
        lock.unlock();
    }

    ~Callout() {
        __CFRunLoopTimer* timer = timer_;
        lock_.lock();
        // Still parked in this loop: no one took it out meanwhile (that clears `parked`, and
        // no nested run fires a parked timer), so nothing was handed to this callout.
        const bool stillHere =
            timer->loop.load(std::memory_order_relaxed) == loop_ && timer->parked;
        const rules::AfterCallout after =
            rules::afterCallout(timer->repeats(), stillHere && timer->redatedWhileParked);
        if (stillHere && after != rules::AfterCallout::invalidate) {
            if (after == rules::AfterCallout::nextGridPoint) {
                timer->nextDue = rules::nextGridPoint(*timer, clock::now());
                timer->queuedDue = timer->nextDue;
            }
            unparkTimer(timer);
            return;
        }
        lock_.unlock();
        // Invalidating a timer still here takes it out of the loop, which hands over as any
        // other way out does.
        if (after == rules::AfterCallout::invalidate)
            CFRunLoopTimerInvalidate(timer);
        const uint32_t left =
            timer->state.fetch_sub(TimerState::kOneCallout, std::memory_order_acq_rel) -
            TimerState::kOneCallout;
        if (left == TimerState::kInvalidated)
            releaseContextInfo(timer);
        CFRelease(timer);
        lock_.lock();
    }

    Callout(const Callout&) = delete;
    Callout& operator=(const Callout&) = delete;

private:
    __CFRunLoop* loop_;
    __CFRunLoopTimer* timer_;
    std::unique_lock<std::mutex>& lock_;
};

/// Fires, earliest first, the timers of `mode` that the firing rules give to a pass that
/// begins at `passStart`. Called and returns with the loop's lock held (`lock`).
CFIndex fireDueTimers(__CFRunLoop* loop, RunLoopMode* mode, int64_t passStart,
                      std::unique_lock<std::mutex>& lock) {
    const uint64_t passSeq = loop->nextSeq;
    CFIndex fired = 0;
    for (;;) {
        const TimerQueueNode* next = mode->queue.earliestDueBy(passStart);
        if (next == nullptr || !rules::dueInPass(*next, passStart, passSeq))
            break;
        __CFRunLoopTimer* timer = static_cast<const TimerSlot*>(next)->timer;
        mode->queue.fetchFollowing(*next, fetchTimerForFiring);
        const Callout scope(loop, timer, lock);
        if (timer->callout != nullptr) {
            // Only a timer moved to another loop while its callout runs could be counted by
            // two threads at once, and then lose a count.
            timer->firings.store(timer->firings.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_relaxed);
            timer->callout(timer, timer->context.info);
        }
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

/// Whether a run of `mode` ends when nothing is scheduled in it. The main thread's common
/// modes stand for its main queue, which work may reach at any time: they never run empty.
bool finishesWhenEmpty(const __CFRunLoop* loop, const RunLoopMode* mode) {
    return !(loop->isMain && mode->common);
}

/// CFRunLoopIsWaiting's answer for the length of a wait, however the wait ends.
class WaitingScope {
public:
    explicit WaitingScope(__CFRunLoop* loop) : loop_(loop) { loop->waiting = true; }
    ~WaitingScope() { loop_->waiting = false; }
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;

private:
    __CFRunLoop* loop_;
};

/// Waits until `wakeAt`, a stop, a wake-up or a change that makes `mode` due earlier. On
/// the manual clock, jumps there instead. A loop joined with another event loop waits in
/// that loop, which serves its own work meanwhile, on the loop's descriptor readied for
/// `wakeAt`; on the manual clock the other loop is served without waiting. The loop's lock
/// (`lock`) is held on the way in and out, and released meanwhile.
void sleepUntil(__CFRunLoop* loop, RunLoopMode* mode, int64_t wakeAt, int64_t now,
                std::unique_lock<std::mutex>& lock) {
    const AUWrapForeignLoop foreign = loop->foreign;
    if (clock::readManualClock()) {
        clock::advanceManualClockTo(wakeAt);
        if (foreign.wait != nullptr) {
            lock.unlock();
            foreign.wait(foreign.info, mode->name, 0);
            loop->wakeup.acknowledge();
            lock.lock();
        }
        return;
    }
    // Already due: there is nothing to wait for, and arming the timer for a point passed
    // would cost two system calls a pass. A wake-up sent meanwhile is taken here, so that it
    // does not cut the next sleep short; a stop is seen without one.
    if (wakeAt <= now && foreign.wait == nullptr) {
        loop->wakeup.acknowledge();
        return;
    }
    loop->sleepingIn = mode;
    loop->sleepingUntil = wakeAt;
    lock.unlock();
    {
        // The other loop's callouts run inside its wait, and one may throw.
        const WaitingScope waiting(loop);
        if (foreign.wait != nullptr) {
            loop->wakeup.arm(wakeAt);
            const double seconds =
                wakeAt == WakeupChannel::kNever ? 1.0e10 : static_cast<double>(wakeAt - now) * 1e-9;
            foreign.wait(foreign.info, mode->name, seconds);
            loop->wakeup.acknowledge();
        } else {
            loop->wakeup.waitUntil(wakeAt, now);
        }
    }
    lock.lock();
    loop->sleepingIn = nullptr;
}

} // namespace

} // namespace auwrap::cf

using namespace auwrap::cf;

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode modeName, CFTimeInterval seconds, Boolean) {
    // Timers are all there is to run, and a timer firing is no handled source: the third
    // argument never ends a run here.
    __CFRunLoop* loop = CFRunLoopGetCurrent();
    if (loop == nullptr || !isString(modeName))
        return kCFRunLoopRunFinished;
    std::unique_lock<std::mutex> lock(loop->lock);
    // Modes live as long as their loop, so the pointer stays good through any callout.
    RunLoopMode* mode = findMode(loop, modeName);
    if (mode == nullptr || (finishesWhenEmpty(loop, mode) && mode->isEmpty()))
        return kCFRunLoopRunFinished;
    RunScope run(loop, mode);
    int64_t now = clock::now();
    const int64_t deadline = deadlineAfter(now, seconds);
    for (;;) {
        // Callouts take time. Without any, the reading is a few instructions old, which can
        // only make the sleep below end later, never earlier.
        if (fireDueTimers(loop, mode, now, lock) > 0)
            now = clock::now();
        // When several endings meet at the end of a pass, the deadline wins over a stop,
        // and a stop over an empty mode.
        if (now >= deadline)
            return kCFRunLoopRunTimedOut;
        if (run.takeStop())
            return kCFRunLoopRunStopped;
        if (finishesWhenEmpty(loop, mode) && mode->isEmpty())
            return kCFRunLoopRunFinished;
        // With only parked timers left, nothing is due before the deadline.
        const int64_t wakeAt =
            mode->queue.empty() ? deadline : std::min(rules::wakePoint(mode->queue), deadline);
        sleepUntil(loop, mode, wakeAt, now, lock);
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

CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return nullptr;
    const RunLoopMode* mode = loop->currentMode.load();
    return mode != nullptr ? static_cast<CFRunLoopMode>(CFRetain(mode->name)) : nullptr;
}

void CFRunLoopStop(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return;
    // A stop while no run is in progress changes nothing for later runs.
    const int depth = loop->runDepth.load();
    if (depth == 0)
        return;
    loop->stopDepth.store(depth);
    // The loop's own thread is not asleep, and sees the stop when the callout returns;
    // unless the callout is the other loop's, run while ours waits in it.
    if (!isCallingThreadLoop(loop) || loop->waiting.load())
        loop->wakeup.signal();
}

void CFRunLoopWakeUp(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return;
    if (!isCallingThreadLoop(loop) || loop->waiting.load())
        loop->wakeup.signal();
}

int AUWrapRunLoopGetDescriptor(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return -1;
    return loop->wakeup.descriptor();
}

Boolean AUWrapRunLoopReadyToWait(CFRunLoopMode modeName, Boolean mayWait) {
    __CFRunLoop* loop = CFRunLoopGetCurrent();
    if (loop == nullptr || !isString(modeName))
        return false;
    std::unique_lock<std::mutex> lock(loop->lock);
    RunLoopMode* mode = findMode(loop, modeName);
    const int64_t wakeAt = mode == nullptr || mode->queue.empty() ? WakeupChannel::kNever
                                                                  : rules::wakePoint(mode->queue);
    if (clock::readManualClock()) {
        // Nothing sleeps: a wait jumps time to the point, and the descriptor is readable at
        // once (a point long past on the real clock) for as long as something is due.
        lock.unlock();
        if (wakeAt != WakeupChannel::kNever && mayWait)
            clock::advanceManualClockTo(wakeAt);
        const bool due = wakeAt <= clock::now();
        loop->wakeup.arm(due ? 1 : WakeupChannel::kNever);
        return due;
    }
    // Asleep in the other loop as far as changes from other threads are concerned: one that
    // makes the mode due earlier wakes it through the descriptor.
    loop->sleepingIn = mode;
    loop->sleepingUntil = wakeAt;
    lock.unlock();
    loop->wakeup.arm(wakeAt);
    return wakeAt <= clock::now();
}

void AUWrapRunLoopTakeWakeUps(void) {
    if (__CFRunLoop* loop = CFRunLoopGetCurrent())
        loop->wakeup.acknowledge();
}

void AUWrapRunLoopWakeOwnWait(void) {
    if (__CFRunLoop* loop = CFRunLoopGetCurrent())
        loop->wakeup.signal();
}

CFIndex AUWrapRunLoopRunDue(CFRunLoopMode modeName) {
    __CFRunLoop* loop = CFRunLoopGetCurrent();
    if (loop == nullptr || !isString(modeName))
        return 0;
    loop->wakeup.acknowledge();
    std::unique_lock<std::mutex> lock(loop->lock);
    loop->sleepingIn = nullptr;
    RunLoopMode* mode = findMode(loop, modeName);
    if (mode == nullptr)
        return 0;
    const RunScope run(loop, mode);
    return fireDueTimers(loop, mode, clock::now(), lock);
}

void AUWrapRunLoopSetForeignLoop(CFRunLoopRef loop, const AUWrapForeignLoop* foreign) {
    if (!isCallingThreadLoop(loop))
        return;
    loop->foreign = foreign != nullptr ? *foreign : AUWrapForeignLoop{};
}

Boolean CFRunLoopIsWaiting(CFRunLoopRef loop) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr)
        return false;
    return loop->waiting.load();
}
