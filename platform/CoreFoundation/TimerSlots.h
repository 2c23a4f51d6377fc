// The modes a timer is in, each slot being the timer's node in that mode's queue. Internal.
//
// Queues link their nodes in place, so a slot never moves while in use: the first two live
// inside the timer (one or two modes is the usual case), any further ones in allocations of
// their own, which are kept for reuse once freed. Room is reserved ahead of a change that adds the
// timer to several modes, so that the change either happens in full or throws before it starts.
#pragma once

#include "TimerQueue.h"

#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

struct __CFRunLoopTimer;

namespace auwrap::cf {

struct RunLoopMode;

/// Out of its queue (TimerQueueNode::Place::out) while its timer is parked.
struct TimerSlot : TimerQueueNode {
    /// Null while the slot is free.
    RunLoopMode* mode = nullptr;
    __CFRunLoopTimer* timer = nullptr;
};

class TimerSlots {
public:
    /// Slots inside the timer: one or two modes is the usual case.
    static constexpr size_t kInline = 2;

    bool empty() const { return count_ == 0; }

    TimerSlot* find(const RunLoopMode* mode) {
        TimerSlot* found = nullptr;
        forEach([&](TimerSlot& slot) {
            if (slot.mode == mode)
                found = &slot;
        });
        return found;
    }

    /// Makes sure `more` slots can be added without allocating. Throws std::bad_alloc,
    /// changing nothing in use, when they cannot be had.
    void reserve(size_t more) {
        const size_t capacity = kInline + overflow_.size();
        if (count_ + more <= capacity)
            return;
        overflow_.reserve(count_ + more - kInline);
        while (kInline + overflow_.size() < count_ + more)
            overflow_.push_back(std::make_unique<TimerSlot>());
    }

    /// A new slot of `timer` for `mode`, out of the mode's queue. Throws std::bad_alloc,
    /// changing nothing, when no free slot is reserved and none can be had.
    TimerSlot& add(RunLoopMode* mode, __CFRunLoopTimer* timer) {
        reserve(1);
        TimerSlot* slot = freeSlot();
        assert(slot->place == TimerQueueNode::Place::out);
        slot->mode = mode;
        slot->timer = timer;
        ++count_;
        assert(countMatches());
        return *slot;
    }

    void remove(TimerSlot& slot) {
        assert(slot.mode != nullptr && slot.place == TimerQueueNode::Place::out);
        --count_;
        slot.mode = nullptr;
        assert(countMatches());
    }

    /// Some slot in use; null when the timer is in no mode.
    TimerSlot* any() {
        TimerSlot* found = nullptr;
        forEach([&](TimerSlot& slot) { found = &slot; });
        return found;
    }

    /// Calls `visit` with every slot in use. `visit` must not add or remove slots.
    template <typename Visit> void forEach(Visit visit) {
        // Stops at the last slot in use: a timer in one mode reads nothing past its first
        // slot.
        size_t left = count_;
        for (TimerSlot* slot : {&first_, &second_}) {
            if (left == 0)
                return;
            if (slot->mode != nullptr) {
                --left;
                visit(*slot);
            }
        }
        for (const auto& extra : overflow_) {
            if (left == 0)
                return;
            if (extra->mode != nullptr) {
                --left;
                visit(*extra);
            }
        }
    }

private:
    TimerSlot* freeSlot() {
        for (TimerSlot* slot : {&first_, &second_})
            if (slot->mode == nullptr)
                return slot;
        for (const auto& extra : overflow_)
            if (extra->mode == nullptr)
                return extra.get();
        return nullptr;
    }

    bool countMatches() const {
        size_t used = 0;
        for (const TimerSlot* slot : {&first_, &second_})
            used += slot->mode != nullptr ? 1 : 0;
        for (const auto& extra : overflow_)
            used += extra->mode != nullptr ? 1 : 0;
        return used == count_;
    }

    // A timer in one mode reads only the count and its first slot when it fires.
    size_t count_ = 0;
    TimerSlot first_;
    TimerSlot second_;
    std::vector<std::unique_ptr<TimerSlot>> overflow_;
};

} // namespace auwrap::cf
