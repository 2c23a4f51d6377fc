// The run loop and timer objects and the scheduling functions shared by their sources.
// Internal: not part of the public surface.
//
// Threads. Timers may be added, removed, invalidated and re-dated from any thread, so:
//  - Each loop has a mutex, `lock`. It guards the loop's modes and their queues, its common
//    timers, and the scheduling fields of every timer in the loop. Its own thread takes it
//    around queue work too, and never holds it across a callout or a release that may run
//    one (a context's release, a timer's finalizer): a change made under the locks leaves
//    such releases to an AfterUnlock, which runs them once the locks are let go.
//  - Each timer has a mutex, `lock`, taken before its loop's (TimerGuard takes both). It
//    guards which loop the timer is in, and the scheduling fields while it is in none.
//  - `timer->loop` changes only under the timer's lock and the lock of the loop it joins or
//    leaves: with either lock held a reader can trust whether the timer is in that loop.
//  - Invalidation and the callouts in progress are one atomic word (TimerState) and the
//    `parked` flag, so that the context's release runs exactly once, after the last callout
//    that was under way.
//
// Queues. Each mode keeps its timers in a queue ordered by (due point, join order)
// (TimerQueue.h), where adding, removing and taking the earliest cost the same whatever the
// number of timers. A timer's node in each of its modes' queues is its slot for that mode
// (TimerSlots.h). While its callout runs, a timer is out of all its queues ("parked"): a
// nested run cannot fire it again, and it goes back afterwards with its next due point.
// Every queue keeps room for the timers parked out of it, so putting one back never
// allocates.
//
// When a timer fires is decided in TimerFiringRules.h.
#pragma once

#include "CFObjectInternal.h"
#include "TimerQueue.h"
#include "TimerSlots.h"
#include "WakeupChannel.h"

#include <AUWrapPlatform/ForeignRunLoop.h>
#include <CoreFoundation/CFRunLoop.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace auwrap::cf {

struct RunLoopMode;

/// The common-timer index of a timer that was not added to the common modes.
inline constexpr size_t kNotCommon = std::numeric_limits<size_t>::max();

struct RunLoopMode {
    explicit RunLoopMode(CFStringRef modeName);
    ~RunLoopMode();
    RunLoopMode(const RunLoopMode&) = delete;
    RunLoopMode& operator=(const RunLoopMode&) = delete;

    /// Nothing scheduled: no queued timer and none whose callout is running.
    bool isEmpty() const { return queue.empty() && parkedTimers == 0; }

    const CFStringRef name;
    bool common = false;
    size_t parkedTimers = 0;
    TimerQueue queue;
};

/// A timer's validity and the callouts of it in progress whose timer has left their loop,
/// in one word: the context's release is due when the timer is invalid and no callout is
/// left. A callout whose timer is still parked in its loop is not counted here: the timer's
/// `parked` says so under the loop's lock, which spares every firing two locked
/// instructions (see Callout in CFRunLoop.cpp).
struct TimerState {
    static constexpr uint32_t kInvalidated = 1;
    static constexpr uint32_t kOneCallout = 2;
};

} // namespace auwrap::cf

struct __CFRunLoop {
    explicit __CFRunLoop(bool mainThreadLoop);

    auwrap::cf::CFObjectHeader header;

    // Any thread, without the lock.
    auwrap::cf::WakeupChannel wakeup;
    /// How many runs of this loop are in progress, nested in one another.
    std::atomic<int> runDepth{0};
    /// The depth of the run that CFRunLoopStop asked to end; 0 for none.
    std::atomic<int> stopDepth{0};
    std::atomic<bool> waiting{false};
    /// The mode of the innermost run in progress. Modes live as long as their loop.
    std::atomic<auwrap::cf::RunLoopMode*> currentMode{nullptr};
    /// The main thread's common modes stand for its main queue, which is never empty.
    const bool isMain;
    /// Another event loop joined to this one; its own thread only.
    AUWrapForeignLoop foreign{};

    mutable std::mutex lock;
    // Under `lock`.
    std::vector<std::unique_ptr<auwrap::cf::RunLoopMode>> modes;
    /// The timers added to kCFRunLoopCommonModes, each knowing its index here.
    std::vector<__CFRunLoopTimer*> commonTimers;
    /// Hands out join orders: the tie-break between timers due at the same point.
    uint64_t nextSeq = 0;
    /// Its thread has ended and taken it down: it takes no timers, for nothing would ever
    /// fire or release them.
    bool ended = false;
    /// While the loop's thread sleeps: the mode it runs and the point it wakes at. A change
    /// that makes that mode due earlier wakes it; the thread clears this when it wakes.
    auwrap::cf::RunLoopMode* sleepingIn = nullptr;
    int64_t sleepingUntil = 0;
    /// Every timer scheduled in the loop, linked through the timers (ScheduledTimers.cpp).
    __CFRunLoopTimer* firstScheduled = nullptr;
};

/// Aligned to a cache line, so that what a firing touches takes three lines: the first, the
/// one with its key and info and the count of its slots, and its first slot (its node in its
/// first mode's queue).
struct alignas(64) __CFRunLoopTimer {
    __CFRunLoopTimer(CFAbsoluteTime firstFireDate, CFTimeInterval repeatInterval,
                     CFIndex timerOrder, CFRunLoopTimerCallBack timerCallout,
                     const CFRunLoopTimerContext* timerContext);

    bool repeats() const { return intervalNs > 0; }
    bool isValid() const {
        return (state.load(std::memory_order_acquire) & auwrap::cf::TimerState::kInvalidated) == 0;
    }

    // What a firing touches comes first: with many timers, the one due next is rarely in
    // the cache.

    auwrap::cf::CFObjectHeader header;
    const CFRunLoopTimerCallBack callout;
    /// The interval on the scheduling clock; 0 for a one-shot timer.
    const double intervalNs;
    /// Any thread, without a lock.
    std::atomic<uint32_t> state{0};

    // Under the loop's lock while in a loop, under the timer's own lock otherwise.
    /// Its callout is running on its loop's thread, and it is out of the queues meanwhile.
    bool parked = false;
    /// SetNextFireDate was called while it was parked: the new date replaces the grid.
    bool redatedWhileParked = false;
    /// From its first scheduling on, the timer's grid is anchor + k * interval on the
    /// scheduling clock, and nextDue the point it fires at next. They stay when the timer
    /// leaves its loop, so that taking a timer out and putting it back keeps its grid.
    bool onSchedulingClock = false;
    /// The loop it is scheduled in, or null. Not a reference: the loop holds one on the
    /// timer for as long as the timer is in any of its modes. Changed under both locks.
    std::atomic<__CFRunLoop*> loop{nullptr};
    int64_t nextDue = 0;
    /// How many times its callout has been called (ScheduledTimers.cpp reads it). Counted
    /// by the thread of the loop that fires it, without a locked instruction.
    std::atomic<uint64_t> firings{0};
    /// In a loop: its key in the queues. queuedDue is nextDue, or the moment the timer was put
    /// back when that is later; seq is its join order.
    int64_t queuedDue = 0;
    uint64_t seq = 0;
    /// Fixed at creation.
    CFRunLoopTimerContext context;
    auwrap::cf::TimerSlots slots;
    /// How late it may fire to share a wake-up with a later timer, in seconds. Any thread.
    std::atomic<double> tolerance{0};
    /// The start of its grid (see nextDue); read only when the loop has fallen behind.
    int64_t anchor = 0;

    // Seldom used.
    /// As given, less anything below zero. Fixed at creation.
    const CFTimeInterval interval;
    const CFIndex order;
    size_t commonIndex = auwrap::cf::kNotCommon;
    /// The next fire date as given, until the timer is first scheduled.
    CFAbsoluteTime fireDate;
    std::mutex lock;
    /// Its neighbours among its loop's timers (__CFRunLoop::firstScheduled), under the
    /// loop's lock.
    __CFRunLoopTimer* previousInLoop = nullptr;
    __CFRunLoopTimer* nextInLoop = nullptr;
};

namespace auwrap::cf {

/// The lines of a timer that its firing touches (see __CFRunLoopTimer): what its modes'
/// queues fetch ahead for a node about to come due (TimerQueue::Fetch).
inline void fetchTimerForFiring(const TimerQueueNode& node) {
    const __CFRunLoopTimer* timer = static_cast<const TimerSlot&>(node).timer;
    __builtin_prefetch(timer);
    __builtin_prefetch(&timer->queuedDue);
}

/// True when `loop` is the calling thread's loop; false for null and for anything else.
bool isCallingThreadLoop(const __CFRunLoop* loop);
bool isTimer(CFTypeRef object);

/// The timer's lock, then its loop's if it is in one. While held, the timer stays in that
/// loop or in none.
class TimerGuard {
public:
    explicit TimerGuard(__CFRunLoopTimer* timer)
        : timerLock_(timer->lock), loop_(timer->loop.load(std::memory_order_relaxed)) {
        if (loop_ != nullptr)
            loopLock_ = std::unique_lock<std::mutex>(loop_->lock);
    }
    /// The same, taking `loop`'s lock also when the timer is in no loop, so that it can
    /// join `loop`.
    TimerGuard(__CFRunLoopTimer* timer, __CFRunLoop* joining)
        : timerLock_(timer->lock), loop_(timer->loop.load(std::memory_order_relaxed)) {
        if (loop_ == nullptr || loop_ == joining)
            loopLock_ = std::unique_lock<std::mutex>(joining->lock);
    }

    __CFRunLoop* loop() const { return loop_; }

private:
    std::unique_lock<std::mutex> timerLock_;
    __CFRunLoop* loop_;
    std::unique_lock<std::mutex> loopLock_;
};

/// Calls the context's release on the timer's info.
void releaseContextInfo(__CFRunLoopTimer* timer);

/// What a change made under the locks leaves to do once they are released: releases that
/// may run a context's release or a finalizer, which may call back into the loop.
class AfterUnlock {
public:
    AfterUnlock() = default;
    AfterUnlock(const AfterUnlock&) = delete;
    AfterUnlock& operator=(const AfterUnlock&) = delete;
    ~AfterUnlock() {
        if (infoOf_ != nullptr)
            releaseContextInfo(infoOf_);
        if (timer_ != nullptr)
            CFRelease(timer_);
    }

    /// The loop let go of `timer`: drop its reference. One timer per change.
    void releaseTimer(__CFRunLoopTimer* timer) { timer_ = timer; }
    /// `timer` was invalidated with no callout in progress: release its info.
    void releaseInfo(__CFRunLoopTimer* timer) { infoOf_ = timer; }

private:
    __CFRunLoopTimer* timer_ = nullptr;
    __CFRunLoopTimer* infoOf_ = nullptr;
};

/// Marks a valid timer invalid and returns true; false when it already was. Its info is
/// released after the unlock when no callout of it is in progress, otherwise when the last
/// one ends. Under the TimerGuard, and followed by taking the timer out of its loop.
bool markInvalid(__CFRunLoopTimer* timer, AfterUnlock& after);

// A loop's modes (RunLoopModes.cpp). Under the loop's lock.
RunLoopMode* findMode(__CFRunLoop* loop, CFStringRef name);
/// The mode named `name`, made when the loop has none. Throws
/// std::bad_alloc, changing nothing, when it cannot be made.
RunLoopMode* findOrMakeMode(__CFRunLoop* loop, CFStringRef name);
/// True for kCFRunLoopCommonModes or a string equal to it. No lock needed.
bool isCommonModes(CFStringRef mode);

// Which timers are in which modes (RunLoopTimers.cpp). Under the loop's lock.
/// Adds the timer to `mode`. Its room is reserved beforehand (TimerSlots::reserve and the
/// queue's reserve, counting the timers parked out of it), so this cannot fail.
void addTimerToMode(__CFRunLoopTimer* timer, RunLoopMode* mode);
/// Takes the timer out of every mode of its loop, which lets go of it (`after`). Under the
/// timer's lock as well.
void unscheduleTimer(__CFRunLoopTimer* timer, AfterUnlock& after);

// A timer's place in its modes' queues (TimerQueueing.cpp). Under the loop's lock.
/// Gives a timer joining its loop (or rescheduled in it) its queue key, as of `now`.
void joinLoop(__CFRunLoopTimer* timer, int64_t now);
/// Starts a scheduled timer's grid at `due` (a scheduling-clock point) and gives it a new
/// join order, as if it had just been added.
void planTimer(__CFRunLoopTimer* timer, int64_t due, int64_t now);
/// Queues the timer in its slot's mode at its queuedDue. Room must have been reserved.
void enqueueTimer(__CFRunLoopTimer* timer, TimerSlot& slot);
/// Takes the timer out of all its queues while its callout runs.
void parkTimer(__CFRunLoopTimer* timer);
/// Puts a parked timer back into all its queues at its queuedDue.
void unparkTimer(__CFRunLoopTimer* timer);
/// Moves a queued timer to its (changed) queuedDue in all its queues.
void requeueTimer(__CFRunLoopTimer* timer);
/// Wakes the timer's sleeping loop when the modes the timer is queued in are now due before
/// the loop would wake.
void wakeForTimer(__CFRunLoopTimer* timer);

/// The list of a loop's timers that AUWrapRunLoopVisitTimers walks (ScheduledTimers.cpp); a
/// timer is on it from joining the loop to leaving it. Under the loop's lock.
void joinLoopTimers(__CFRunLoop* loop, __CFRunLoopTimer* timer);
void leaveLoopTimers(__CFRunLoop* loop, __CFRunLoopTimer* timer);

} // namespace auwrap::cf
