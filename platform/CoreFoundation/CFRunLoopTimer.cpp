// Timers: what they are, their grid of fire dates, and invalidation.
#include "ClockInternal.h"
#include "RunLoopInternal.h"

#include <cmath>
#include <new>

namespace auwrap::cf {

namespace {

void finalizeTimer(CFTypeRef object) {
    auto* timer = static_cast<__CFRunLoopTimer*>(const_cast<void*>(object));
    if (timer->context.release != nullptr)
        timer->context.release(timer->context.info);
    delete timer;
}

const CFClass kTimerClass = {"CFRunLoopTimer", kCFRunLoopTimerTypeID, finalizeTimer, nullptr};

/// The interval on the scheduling clock: 0 (one-shot) for anything not above zero,
/// including NaN; at least a nanosecond, so that the grid always advances; at most
/// kMaxSpanNs, so that grid points stay representable.
double scheduledIntervalNs(CFTimeInterval interval) {
    if (!(interval > 0))
        return 0;
    return std::fmin(std::fmax(interval * 1e9, 1.0), static_cast<double>(clock::kMaxSpanNs));
}

/// The caller's timer when it may be touched from this thread: one in no loop, or one in
/// the calling thread's loop.
__CFRunLoopTimer* touchableTimer(CFRunLoopTimerRef timer) {
    if (!isTimer(timer) || (timer->loop != nullptr && !isCallingThreadLoop(timer->loop)))
        return nullptr;
    return timer;
}

} // namespace

bool isTimer(CFTypeRef object) {
    return classOf(object) == &kTimerClass;
}

int64_t nextGridPoint(const __CFRunLoopTimer& timer, int64_t now) {
    // Each point is rounded up on its own, from the anchor: never early, and no rounding
    // error accumulates from one point to the next.
    const auto point = [&](int64_t k) {
        return timer.anchor +
               static_cast<int64_t>(std::ceil(static_cast<double>(k) * timer.intervalNs));
    };
    int64_t k = 1;
    if (now > timer.anchor)
        k = static_cast<int64_t>(static_cast<double>(now - timer.anchor) / timer.intervalNs) + 1;
    // The estimate can be off by one either way through rounding.
    while (point(k) <= now)
        ++k;
    while (k > 1 && point(k - 1) > now)
        --k;
    return point(k);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

__CFRunLoopTimer::__CFRunLoopTimer(CFAbsoluteTime firstFireDate, CFTimeInterval repeatInterval,
                                   CFIndex timerOrder, CFRunLoopTimerCallBack timerCallout,
                                   const CFRunLoopTimerContext* timerContext)
    : header(kTimerClass), callout(timerCallout),
      context(timerContext != nullptr ? *timerContext : CFRunLoopTimerContext{}),
      interval(repeatInterval), intervalNs(scheduledIntervalNs(repeatInterval)), order(timerOrder),
      fireDate(firstFireDate) {}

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
    __CFRunLoopTimer* touchable = touchableTimer(timer);
    if (touchable == nullptr || !touchable->valid.exchange(false))
        return;
    unscheduleTimer(touchable);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) {
    return isTimer(timer) && timer->valid;
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) {
    const __CFRunLoopTimer* touchable = touchableTimer(timer);
    if (touchable == nullptr)
        return 0;
    return touchable->onSchedulingClock ? clock::toAbsolute(touchable->nextDue)
                                        : touchable->fireDate;
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate) {
    __CFRunLoopTimer* touchable = touchableTimer(timer);
    if (touchable == nullptr || !touchable->valid)
        return;
    if (touchable->loop == nullptr) {
        touchable->fireDate = fireDate;
        touchable->onSchedulingClock = false;
        return;
    }
    int64_t now = 0;
    const int64_t due = clock::fromAbsolute(fireDate, now);
    planTimer(touchable, due, now);
    // A firing timer is parked; the firing code puts it back at the new date.
    if (touchable->firing)
        touchable->rescheduledWhileFiring = true;
    else
        requeueTimer(touchable);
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
