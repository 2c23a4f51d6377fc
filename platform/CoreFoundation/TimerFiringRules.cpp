#include "TimerFiringRules.h"

#include "ClockInternal.h"

#include <algorithm>
#include <cmath>

namespace auwrap::cf::rules {

namespace {

int64_t toleranceNs(const TimerQueueNode& node) {
    const double tolerance =
        static_cast<const TimerSlot&>(node).timer->tolerance.load(std::memory_order_relaxed);
    // Rounded down: a deadline rounded up could let a timer fire a nanosecond too late.
    return tolerance > 0 ? static_cast<int64_t>(std::fmin(tolerance * 1e9, clock::kMaxSpanNs)) : 0;
}

} // namespace

CFTimeInterval storedInterval(CFTimeInterval interval) {
    if (std::isnan(interval))
        fatal("CFRunLoopTimerCreate: the interval is NaN");
    return interval > 0 ? interval : 0;
}

double intervalOnClock(CFTimeInterval interval) {
    if (!(interval > 0))
        return 0;
    return std::fmin(std::fmax(interval * 1e9, 1.0), static_cast<double>(clock::kMaxSpanNs));
}

CFTimeInterval clampedTolerance(CFTimeInterval tolerance, CFTimeInterval interval) {
    if (!(tolerance > 0))
        return 0;
    return interval > 0 ? std::fmin(tolerance, interval / 2) : tolerance;
}

int64_t gridStart(int64_t due, int64_t now) {
    return std::max(due, now);
}

int64_t queuedPoint(int64_t nextDue, int64_t now) {
    return std::max(nextDue, now);
}

int64_t nextGridPoint(const __CFRunLoopTimer& timer, int64_t now) {
    // With a whole number of nanoseconds (every interval but the rarest) the points are exact
    // in integers, and each is the point just fired plus whole steps: the grid's start is not
    // even read. Usually the very next point is still ahead, and there is not even a division.
    // This runs after every firing.
    const double intervalNs = timer.intervalNs;
    const int64_t fired = timer.nextDue;
    const auto step = static_cast<int64_t>(intervalNs);
    int64_t elapsed = 0;
    int64_t exact = 0;
    if (static_cast<double>(step) == intervalNs && fired <= now &&
        !__builtin_sub_overflow(now, fired, &elapsed)) {
        const int64_t k = elapsed < step ? 1 : elapsed / step + 1;
        if (!__builtin_mul_overflow(k, step, &exact) &&
            !__builtin_add_overflow(fired, exact, &exact))
            return exact;
    }
    const int64_t anchor = timer.anchor;
    if (static_cast<double>(step) == intervalNs && !__builtin_sub_overflow(now, anchor, &elapsed)) {
        const int64_t k = elapsed < 0 ? 1 : elapsed / step + 1;
        if (!__builtin_mul_overflow(k, step, &exact) &&
            !__builtin_add_overflow(anchor, exact, &exact))
            return exact;
    }
    // Otherwise each point is rounded up on its own, from the anchor: never early, and no
    // rounding error accumulates from one point to the next.
    const auto point = [&](int64_t k) {
        return anchor + static_cast<int64_t>(std::ceil(static_cast<double>(k) * intervalNs));
    };
    int64_t k = 1;
    if (now > anchor)
        k = static_cast<int64_t>(static_cast<double>(now - anchor) / intervalNs) + 1;
    // The estimate can be off by one either way through rounding.
    while (point(k) <= now)
        ++k;
    while (k > 1 && point(k - 1) > now)
        --k;
    return point(k);
}

int64_t wakePoint(TimerQueue& queue) {
    const TimerQueueNode& first = *queue.earliest();
    const int64_t firstTolerance = toleranceNs(first);
    // Without tolerance on the earliest timer nothing can wait for a later one.
    if (firstTolerance == 0)
        return first.due;
    // Only timers due before the earliest one's deadline can share its wake-up; the
    // tightest deadline among them bounds the wake-up, which then falls on the latest due
    // point before that bound. A timer due after a deadline already lowered cannot lower it
    // further, so one look at each timer due by the first deadline is enough.
    int64_t deadline = first.due + firstTolerance;
    queue.forEachDueBy(deadline, [&](const TimerQueueNode& node) {
        deadline = std::min(deadline, node.due + toleranceNs(node));
    });
    int64_t latest = first.due;
    queue.forEachDueBy(deadline,
                       [&](const TimerQueueNode& node) { latest = std::max(latest, node.due); });
    return latest;
}

} // namespace auwrap::cf::rules
