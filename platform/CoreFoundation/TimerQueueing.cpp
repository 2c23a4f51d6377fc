// A scheduled timer's place in its modes' queues: the key it is queued by, and the moves
// of the firing path (out of the queues while its callout runs, back in afterwards, to a
// new key when re-dated), each waking the loop's thread when the move makes it due sooner.
// Under the loop's lock; see RunLoopInternal.h.
#include "RunLoopInternal.h"
#include "TimerFiringRules.h"

#include <cassert>

namespace auwrap::cf {

namespace {

/// A sleeping loop wakes when a change makes the mode it runs due before it would wake;
/// any other change leaves it asleep: a wake-up costs far more than this check.
void wakeIfDueEarlier(__CFRunLoop* loop, RunLoopMode* mode) {
    if (loop->sleepingIn != mode || rules::wakePoint(mode->queue) >= loop->sleepingUntil)
        return;
    loop->sleepingIn = nullptr;
    loop->wakeup.signal();
}

} // namespace

void enqueueTimer(__CFRunLoopTimer* timer, TimerSlot& slot) {
    slot.due = timer->queuedDue;
    slot.seq = timer->seq;
    slot.mode->queue.insert(slot);
    wakeIfDueEarlier(timer->loop.load(std::memory_order_relaxed), slot.mode);
}

void joinLoop(__CFRunLoopTimer* timer, int64_t now) {
    timer->queuedDue = rules::queuedPoint(timer->nextDue, now);
    timer->seq = timer->loop.load(std::memory_order_relaxed)->nextSeq++;
}

void planTimer(__CFRunLoopTimer* timer, int64_t due, int64_t now) {
    timer->onSchedulingClock = true;
    timer->anchor = rules::gridStart(due, now);
    timer->nextDue = timer->anchor;
    joinLoop(timer, now);
}

void parkTimer(__CFRunLoopTimer* timer) {
    assert(!timer->parked);
    timer->slots.forEach([](TimerSlot& slot) {
        slot.mode->queue.remove(slot);
        ++slot.mode->parkedTimers;
    });
    timer->parked = true;
    timer->redatedWhileParked = false;
}

void unparkTimer(__CFRunLoopTimer* timer) {
    assert(timer->parked);
    timer->parked = false;
    timer->slots.forEach([timer](TimerSlot& slot) {
        assert(slot.place == TimerQueueNode::Place::out && slot.mode->parkedTimers > 0);
        --slot.mode->parkedTimers;
        enqueueTimer(timer, slot);
    });
}

void requeueTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        slot.mode->queue.remove(slot);
        enqueueTimer(timer, slot);
    });
}

void wakeForTimer(__CFRunLoopTimer* timer) {
    timer->slots.forEach([timer](TimerSlot& slot) {
        if (slot.place != TimerQueueNode::Place::out)
            wakeIfDueEarlier(timer->loop.load(std::memory_order_relaxed), slot.mode);
    });
}

} // namespace auwrap::cf
