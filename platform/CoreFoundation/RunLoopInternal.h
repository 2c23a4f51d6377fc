// The run loop and timer objects and the scheduling functions shared by their sources.
// Internal: not part of the public surface.
//
// Threads: a loop's modes and queues, and the scheduling fields of the timers in it, are
// touched only from the loop's own thread; public functions called on another thread with
// them return early. Only CFRunLoopStop, CFRunLoopWakeUp and CFRunLoopIsWaiting cross
// threads, through the atomics and the wake-up channel marked below.
//
// Queues: each mode keeps its timers in a min-heap ordered by (due point, join order), so
// the next due point is at the top and a timer leaves from anywhere in O(log n). A timer
// knows its place in each of its modes' heaps (its slots, TimerSlots.h). While its callout runs, a
// timer is out of all its heaps ("parked"): a nested run cannot fire it again, and it goes back
// afterwards with its next due point.
#pragma once

#include "CFObjectInternal.h"
#include "IndexedMinHeap.h"
#include "TimerSlots.h"
#include "WakeupChannel.h"

#include <CoreFoundation/CFRunLoop.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace auwrap::cf {

struct RunLoopMode;

/// A timer's entry in one mode's heap. The key is copied in, so that ordering never has to
/// look at the timer itself.
struct TimerQueueEntry {
    int64_t due;
    uint64_t seq;
    __CFRunLoopTimer* timer;
    TimerSlot* slot;

    bool before(const TimerQueueEntry& other) const {
        return due != other.due ? due < other.due : seq < other.seq;
    }
    void placedAt(size_t index) const { slot->queueIndex = index; }
};

/// The common-timer index of a timer that was not added to the common modes.
inline constexpr size_t kNotCommon = std::numeric_limits<size_t>::max();

struct RunLoopMode {
    explicit RunLoopMode(CFStringRef modeName);
    ~RunLoopMode();
    RunLoopMode(const RunLoopMode&) = delete;
    RunLoopMode& operator=(const RunLoopMode&) = delete;

    /// Nothing scheduled: no queued timer and none whose callout is running.
    bool isEmpty() const { return queue.empty() && parkedTimers == 0; }

    CFStringRef name;
    bool common = false;
    size_t parkedTimers = 0;
    IndexedMinHeap<TimerQueueEntry> queue;
};

} // namespace auwrap::cf

struct __CFRunLoop {
    __CFRunLoop();

    auwrap::cf::CFObjectHeader header;

    // Any thread.
    auwrap::cf::WakeupChannel wakeup;
    /// How many runs of this loop are in progress, nested in one another.
    std::atomic<int> runDepth{0};
    /// The depth of the run that CFRunLoopStop asked to end; 0 for none.
    std::atomic<int> stopDepth{0};
    std::atomic<bool> waiting{false};

    // The loop's own thread only.
    std::vector<std::unique_ptr<auwrap::cf::RunLoopMode>> modes;
    /// The timers added to kCFRunLoopCommonModes, each knowing its index here.
    std::vector<__CFRunLoopTimer*> commonTimers;
    /// Hands out join orders: the tie-break between timers due at the same point.
    uint64_t nextSeq = 0;
};

struct __CFRunLoopTimer {
    __CFRunLoopTimer(CFAbsoluteTime firstFireDate, CFTimeInterval repeatInterval,
                     CFIndex timerOrder, CFRunLoopTimerCallBack timerCallout,
                     const CFRunLoopTimerContext* timerContext);

    bool repeats() const { return intervalNs > 0; }

    auwrap::cf::CFObjectHeader header;
    CFRunLoopTimerCallBack callout;
    CFRunLoopTimerContext context;
    CFTimeInterval interval;
    /// The interval on the scheduling clock; 0 for a one-shot timer.
    double intervalNs;
    CFIndex order;
    std::atomic<bool> valid{true};

    /// The loop it is scheduled in, or null. Not a reference: the loop holds one on the timer
    /// for as long as the timer is in any of its modes.
    __CFRunLoop* loop = nullptr;
    /// The next fire date as given, until the timer is first scheduled.
    CFAbsoluteTime fireDate;
    /// From its first scheduling on, the timer's grid is anchor + k * interval on the
    /// scheduling clock, and nextDue the point it fires at next. They stay when the timer
    /// leaves its loop, so that taking a timer out and putting it back keeps its grid.
    bool onSchedulingClock = false;
    int64_t anchor = 0;
    int64_t nextDue = 0;
    /// In a loop: its key in the heaps. queuedDue is nextDue, or the moment the timer was
    /// scheduled when that is later, so that a date in the past never ranks a timer that was
    /// just scheduled before the pass that is firing (see the firing pass); seq is its join
    /// order.
    int64_t queuedDue = 0;
    uint64_t seq = 0;
    auwrap::cf::TimerSlots slots;
    size_t commonIndex = auwrap::cf::kNotCommon;
    /// Its callout is running (it is parked).
    bool firing = false;
    /// SetNextFireDate was called while it was firing: the new date replaces the grid.
    bool rescheduledWhileFiring = false;
};

namespace auwrap::cf {

/// True when `loop` is the calling thread's loop; false for null and for anything else.
bool isCallingThreadLoop(const __CFRunLoop* loop);
bool isTimer(CFTypeRef object);

RunLoopMode* findMode(__CFRunLoop* loop, CFStringRef name);

/// Gives a timer joining its loop (or rescheduled in it) its heap key, as of `now`.
void joinLoop(__CFRunLoopTimer* timer, int64_t now);
/// Starts a scheduled timer's grid at `due` (a scheduling-clock point) and gives it a new
/// join order, as if it had just been added.
void planTimer(__CFRunLoopTimer* timer, int64_t due, int64_t now);
/// The first point of the timer's grid after `now`.
int64_t nextGridPoint(const __CFRunLoopTimer& timer, int64_t now);

/// Takes the timer out of all its heaps while its callout runs.
void parkTimer(__CFRunLoopTimer* timer);
/// Puts a parked timer back into all its heaps at its queuedDue.
void unparkTimer(__CFRunLoopTimer* timer);
/// Moves a queued timer to its (changed) queuedDue in all its heaps.
void requeueTimer(__CFRunLoopTimer* timer);
/// Takes the timer out of every mode of its loop, which then drops its reference.
void unscheduleTimer(__CFRunLoopTimer* timer);
/// Unschedules every timer of `loop`: the thread that ran it is ending.
void unscheduleEverything(__CFRunLoop* loop);

} // namespace auwrap::cf
