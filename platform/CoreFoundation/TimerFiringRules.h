// When a timer fires: what a pass fires, a repeating timer's grid, what happens after a
// callout, and how far tolerance lets a wake-up slide. Every such rule is here; the loop
// (CFRunLoop.cpp) and the scheduling code (TimerQueueing.cpp) only apply them.
// Internal. Times are nanoseconds on the scheduling clock.
#pragma once

#include "RunLoopInternal.h"

#include <cstdint>

namespace auwrap::cf::rules {

/// A timer's interval as it reads back: anything below zero (a one-shot timer) reads 0.
/// A NaN interval stops the process instead: it would make neither a one-shot timer nor a
/// grid.
CFTimeInterval storedInterval(CFTimeInterval interval);

/// The interval on the scheduling clock: 0 (one-shot) for anything not above zero; at least
/// a nanosecond, so that the grid always advances; at most clock::kMaxSpanNs, so that grid
/// points stay representable.
double intervalOnClock(CFTimeInterval interval);

/// The tolerance a timer keeps: never below zero, and for a repeating timer at most half
/// its interval, so that a late firing still lands nearer its own grid point than the next.
CFTimeInterval clampedTolerance(CFTimeInterval tolerance, CFTimeInterval interval);

/// Where the grid starts when a timer is scheduled for the first time or re-dated to
/// `due`: a date that has already passed starts it at that moment, `now`, so the timer
/// fires once at once and then every interval from there, not on a grid laid in the past.
int64_t gridStart(int64_t due, int64_t now);

/// Where a timer that joins a loop (or goes back after its callout) is queued: at its next
/// due point, or at the moment it joins when that point has passed. It then fires in the
/// next pass, never in one already under way (see dueInPass).
int64_t queuedPoint(int64_t nextDue, int64_t now);

/// Whether a pass that began at `passStart`, when the next join order was `passSeq`, fires
/// the entry: it was due when the pass began and had joined by then. A timer scheduled
/// during the pass, or one that fired in it and went back, waits for the next pass, so a
/// pass cannot run on forever. Timers leave the queue earliest first.
/// Asked before every firing: defined here, so that the pass does not call out for it.
inline bool dueInPass(const TimerQueueNode& node, int64_t passStart, uint64_t passSeq) {
    return node.due < passStart || (node.due == passStart && node.seq < passSeq);
}

/// The first point of a repeating timer's grid (anchor + k * interval, k >= 1) after `now`,
/// once it has fired for the point nextDue. A loop that fell behind fires once and skips the
/// points it missed: no burst, no drift.
int64_t nextGridPoint(const __CFRunLoopTimer& timer, int64_t now);

/// What becomes of a timer whose callout has returned while it was still in its loop.
enum class AfterCallout {
    /// A one-shot timer is done, even if its callout gave it a new date.
    invalidate,
    /// A repeating timer that its callout re-dated fires at that date, on a grid from there.
    keepNewDate,
    /// Otherwise the next point of its grid after the callout ended, so a slow callout
    /// skips the points it overran.
    nextGridPoint,
};
/// Asked after every callout: defined here, as dueInPass is.
inline AfterCallout afterCallout(bool repeats, bool redatedDuringCallout) {
    if (!repeats)
        return AfterCallout::invalidate;
    return redatedDuringCallout ? AfterCallout::keepNewDate : AfterCallout::nextGridPoint;
}

/// When a loop must wake to fire the earliest timers of a non-empty queue. A timer never
/// fires early, and by default at its due point; a tolerance lets it wait up to that long
/// for a later timer, so that one wake-up fires both. The wake-up is the latest due point
/// that keeps every timer due by then within its tolerance.
int64_t wakePoint(TimerQueue& queue);

} // namespace auwrap::cf::rules
