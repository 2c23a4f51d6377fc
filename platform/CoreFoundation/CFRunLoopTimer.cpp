// Timers: what they are, reading and changing them from any thread, and invalidation.
#include "ClockInternal.h"
#include "RunLoopInternal.h"
#include "TimerFiringRules.h"

#include <new>

namespace auwrap::cf {

namespace {

void finalizeTimer(CFTypeRef object) {
    auto* timer = static_cast<__CFRunLoopTimer*>(const_cast<void*>(object));
    // The last reference is gone, so no loop and no callout has the timer: a timer still
    // valid is invalidated now, which releases its info.
    if (timer->isValid())
        releaseContextInfo(timer);
    delete timer;
}

// A firing holds its timer on its loop's reference rather than a count of its own (see
// Callout in CFRunLoop.cpp); the count read back still shows that hold, as on the real
// platform, where the firing retains the timer.
CFIndex heldByFiring(CFTypeRef object) {
    auto* timer = static_cast<__CFRunLoopTimer*>(const_cast<void*>(object));
    const TimerGuard guard(timer);
    return guard.loop() != nullptr && timer->parked ? 1 : 0;
}

const CFClass kTimerClass = {"CFRunLoopTimer", kCFRunLoopTimerTypeID, finalizeTimer, nullptr,
                             heldByFiring};

} // namespace

bool isTimer(CFTypeRef object) {
    return classOf(object) == &kTimerClass;
}

bool markInvalid(__CFRunLoopTimer* timer, AfterUnlock& after) {
    const uint32_t before =
        timer->state.fetch_or(TimerState::kInvalidated, std::memory_order_acq_rel);
    if ((before & TimerState::kInvalidated) != 0)
        return false;
    // With a callout under way its info stays until the callout ends: the one that parked
    // the timer, or one whose timer left its loop meanwhile (counted in its state).
    if (before == 0 && !timer->parked)
        after.releaseInfo(timer);
    return true;
}

void releaseContextInfo(__CFRunLoopTimer* timer) {
    if (timer->context.release != nullptr)
        timer->context.release(timer->context.info);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

__CFRunLoopTimer::__CFRunLoopTimer(CFAbsoluteTime firstFireDate, CFTimeInterval repeatInterval,
                                   CFIndex timerOrder, CFRunLoopTimerCallBack timerCallout,
                                   const CFRunLoopTimerContext* timerContext)
    : header(kTimerClass), callout(timerCallout),
      intervalNs(rules::intervalOnClock(repeatInterval)),
      context(timerContext != nullptr ? *timerContext : CFRunLoopTimerContext{}),
      interval(rules::storedInterval(repeatInterval)), order(timerOrder), fireDate(firstFireDate) {}

CFTypeID CFRunLoopTimerGetTypeID(void) {
    return kCFRunLoopTimerTypeID;
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate,
                                       CFTimeInterval interval, CFOptionFlags, CFIndex order,
                                       CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context) {
    auto* timer = new (std::nothrow) __CFRunLoopTimer(fireDate, interval, order, callout, context);
    if (timer == nullptr)
        return nullptr;
    if (timer->context.retain != nullptr)
        timer->context.info = const_cast<void*>(timer->context.retain(timer->context.info));
    return timer;
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
    if (!isTimer(timer))
        return;
    AfterUnlock after;
    const TimerGuard guard(timer);
    if (markInvalid(timer, after))
        unscheduleTimer(timer, after);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) {
    return isTimer(timer) && timer->isValid();
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) {
    if (!isTimer(timer))
        return 0;
    int64_t nextDue = 0;
    {
        const TimerGuard guard(timer);
        if (!timer->isValid())
            return 0;
        if (!timer->onSchedulingClock)
            return timer->fireDate;
        nextDue = timer->nextDue;
    }
    return clock::toAbsolute(nextDue);
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate) {
    if (!isTimer(timer))
        return;
    const TimerGuard guard(timer);
    if (!timer->isValid())
        return;
    if (guard.loop() == nullptr) {
        timer->fireDate = fireDate;
        timer->onSchedulingClock = false;
        return;
    }
    int64_t now = 0;
    const int64_t due = clock::fromAbsolute(fireDate, now);
    planTimer(timer, due, now);
    // A parked timer is out of its queues; the firing puts it back at the new date.
    if (timer->parked)
        timer->redatedWhileParked = true;
    else
        requeueTimer(timer);
}

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) {
    return isTimer(timer) ? timer->interval : 0;
}

Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer) {
    return isTimer(timer) && timer->repeats();
}

CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer) {
    return isTimer(timer) ? timer->order : 0;
}

void CFRunLoopTimerGetContext(CFRunLoopTimerRef timer, CFRunLoopTimerContext* context) {
    if (isTimer(timer) && context != nullptr)
        *context = timer->context;
}

CFTimeInterval CFRunLoopTimerGetTolerance(CFRunLoopTimerRef timer) {
    return isTimer(timer) ? timer->tolerance.load(std::memory_order_relaxed) : 0;
}

void CFRunLoopTimerSetTolerance(CFRunLoopTimerRef timer, CFTimeInterval tolerance) {
    if (!isTimer(timer))
        return;
    const TimerGuard guard(timer);
    timer->tolerance.store(rules::clampedTolerance(tolerance, timer->interval),
                           std::memory_order_relaxed);
    // Less tolerance may make its loop due earlier than it sleeps.
    if (guard.loop() != nullptr)
        wakeForTimer(timer);
}
