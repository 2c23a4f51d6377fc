// Which timers a loop has in which modes: adding a timer to a mode or to the common modes,
// removing it, asking whether it is there; a timer in no mode leaves its loop. Callable from
// any thread; see RunLoopInternal.h for the locks.
#include "CFStringInternal.h"
#include "ClockInternal.h"
#include "RunLoopInternal.h"

#include <cassert>

namespace auwrap::cf {

namespace {

/// Room in the mode's queue for one more timer and for every timer parked out of it.
void reserveQueueRoom(RunLoopMode* mode) {
    mode->queue.reserve(mode->queue.size() + mode->parkedTimers + 1);
}

/// The timer joins `loop`, which takes a reference on it. Scheduled for the first time, its
/// fire date moves onto the scheduling clock.
void attach(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    CFRetain(timer);
    timer->loop.store(loop, std::memory_order_relaxed);
    joinLoopTimers(loop, timer);
    if (timer->onSchedulingClock) {
        joinLoop(timer, clock::now());
    } else {
        int64_t now = 0;
        const int64_t due = clock::fromAbsolute(timer->fireDate, now);
        planTimer(timer, due, now);
    }
}

/// A timer in no mode leaves its loop, which lets go of its reference.
void detachIfUnscheduled(__CFRunLoopTimer* timer, AfterUnlock& after) {
    if (timer->loop.load(std::memory_order_relaxed) == nullptr || !timer->slots.empty() ||
        timer->commonIndex != kNotCommon)
        return;
    leaveLoopTimers(timer->loop.load(std::memory_order_relaxed), timer);
    timer->loop.store(nullptr, std::memory_order_relaxed);
    if (timer->parked) {
        // Its callout is still running on the old loop's thread. The loop's reference passes
        // to that callout, counted in the timer's state so that an invalidation leaves the
        // info to it; the callout lets go of both when it ends, and leaves the timer alone.
        timer->state.fetch_add(TimerState::kOneCallout, std::memory_order_relaxed);
        timer->parked = false;
        timer->redatedWhileParked = false;
        return;
    }
    after.releaseTimer(timer);
}

void removeFromMode(__CFRunLoopTimer* timer, TimerSlot& slot) {
    RunLoopMode* mode = slot.mode;
    if (slot.place == TimerQueueNode::Place::out) {
        assert(timer->parked && mode->parkedTimers > 0);
        --mode->parkedTimers;
    } else {
        mode->queue.remove(slot);
    }
    timer->slots.remove(slot);
}

void addToOneMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    if (timer->slots.find(mode) != nullptr)
        return;
    reserveQueueRoom(mode);
    timer->slots.reserve(1);
    addTimerToMode(timer, mode);
}

/// In every common mode, or (out of memory) in none it was not in before.
void addToCommonModes(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->commonIndex != kNotCommon)
        return;
    size_t missing = 0;
    for (const auto& mode : loop->modes) {
        if (mode->common && timer->slots.find(mode.get()) == nullptr) {
            reserveQueueRoom(mode.get());
            ++missing;
        }
    }
    timer->slots.reserve(missing);
    loop->commonTimers.push_back(timer);
    timer->commonIndex = loop->commonTimers.size() - 1;
    for (const auto& mode : loop->modes)
        if (mode->common && timer->slots.find(mode.get()) == nullptr)
            addTimerToMode(timer, mode.get());
}

void removeFromCommonModes(__CFRunLoop* loop, __CFRunLoopTimer* timer) {
    if (timer->commonIndex == kNotCommon)
        return;
    __CFRunLoopTimer* moved = loop->commonTimers.back();
    loop->commonTimers[timer->commonIndex] = moved;
    moved->commonIndex = timer->commonIndex;
    loop->commonTimers.pop_back();
    timer->commonIndex = kNotCommon;
    for (const auto& mode : loop->modes)
        if (mode->common)
            if (TimerSlot* slot = timer->slots.find(mode.get()))
                removeFromMode(timer, *slot);
}

} // namespace

/// Adds the timer to `mode`. Its room is reserved beforehand (TimerSlots::reserve,
/// reserveQueueRoom), so this cannot fail.
void addTimerToMode(__CFRunLoopTimer* timer, RunLoopMode* mode) {
    TimerSlot& slot = timer->slots.add(mode, timer);
    if (timer->parked)
        ++mode->parkedTimers;
    else
        enqueueTimer(timer, slot);
}

void unscheduleTimer(__CFRunLoopTimer* timer, AfterUnlock& after) {
    __CFRunLoop* loop = timer->loop.load(std::memory_order_relaxed);
    if (loop == nullptr)
        return;
    removeFromCommonModes(loop, timer);
    while (TimerSlot* slot = timer->slots.any())
        removeFromMode(timer, *slot);
    detachIfUnscheduled(timer, after);
}

} // namespace auwrap::cf

using namespace auwrap::cf;

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (cast<__CFRunLoop>(loop, kCFRunLoopTypeID) == nullptr || !isTimer(timer) || !isString(mode))
        return;
    {
        AfterUnlock after;
        const TimerGuard guard(timer, loop);
        // A timer belongs to one loop at a time, and an invalid one to none; nor does the
        // loop of an ended thread take one.
        if ((guard.loop() != nullptr && guard.loop() != loop) || !timer->isValid() || loop->ended)
            return;
        if (guard.loop() == nullptr)
            attach(loop, timer);
        // Out of memory the add does not happen, and the caller learns it from the exception.
        try {
            if (isCommonModes(mode))
                addToCommonModes(loop, timer);
            else
                addToOneMode(timer, findOrMakeMode(loop, mode));
        } catch (...) {
            detachIfUnscheduled(timer, after);
            throw;
        }
    }
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!isTimer(timer) || !isString(mode))
        return;
    AfterUnlock after;
    const TimerGuard guard(timer);
    if (guard.loop() == nullptr || guard.loop() != loop)
        return;
    if (isCommonModes(mode)) {
        removeFromCommonModes(loop, timer);
    } else if (RunLoopMode* found = findMode(loop, mode)) {
        if (TimerSlot* slot = timer->slots.find(found))
            removeFromMode(timer, *slot);
    }
    detachIfUnscheduled(timer, after);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
    if (!isTimer(timer) || !isString(mode))
        return false;
    const TimerGuard guard(timer);
    if (guard.loop() == nullptr || guard.loop() != loop)
        return false;
    if (isCommonModes(mode))
        return timer->commonIndex != kNotCommon;
    const RunLoopMode* found = findMode(loop, mode);
    return found != nullptr && timer->slots.find(found) != nullptr;
}
