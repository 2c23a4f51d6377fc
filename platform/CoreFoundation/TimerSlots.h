// The modes a timer is in, each with the place of its entry in that mode's heap. Internal.
//
// Heap entries point straight at their slot to tell it where they moved (one store per
// move), so a slot never moves while in use: the first two live inside the timer (one or
// two modes is the usual case), any further ones in allocations of their own, which are
// kept for reuse once freed. Room is reserved ahead of a change that adds the timer to
// several modes, so that the change either happens in full or throws before it starts.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace auwrap::cf {

struct RunLoopMode;

/// The queue index of a slot whose timer is parked.
inline constexpr size_t kParked = std::numeric_limits<size_t>::max();

struct TimerSlot {
    /// Null while the slot is free.
    RunLoopMode* mode = nullptr;
    size_t queueIndex = kParked;
};

class TimerSlots {
public:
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
        const size_t capacity = inline_.size() + overflow_.size();
        if (count_ + more <= capacity)
            return;
        overflow_.reserve(count_ + more - inline_.size());
        while (inline_.size() + overflow_.size() < count_ + more)
            overflow_.push_back(std::make_unique<TimerSlot>());
    }

    /// A new, parked slot for `mode`. Throws std::bad_alloc, changing nothing, when no free
    /// slot is reserved and none can be had.
    TimerSlot& add(RunLoopMode* mode) {
        reserve(1);
        TimerSlot* slot = freeSlot();
        slot->mode = mode;
        slot->queueIndex = kParked;
        ++count_;
        assert(countMatches());
        return *slot;
    }

    void remove(TimerSlot& slot) {
        assert(slot.mode != nullptr);
        --count_;
        slot.mode = nullptr;
        slot.queueIndex = kParked;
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
        for (TimerSlot& slot : inline_)
            if (slot.mode != nullptr)
                visit(slot);
        for (const auto& extra : overflow_)
            if (extra->mode != nullptr)
                visit(*extra);
    }

private:
    TimerSlot* freeSlot() {
        for (TimerSlot& slot : inline_)
            if (slot.mode == nullptr)
                return &slot;
        for (const auto& extra : overflow_)
            if (extra->mode == nullptr)
                return extra.get();
        return nullptr;
    }

    bool countMatches() {
        size_t used = 0;
        forEach([&](TimerSlot&) { ++used; });
        return used == count_;
    }

    std::array<TimerSlot, 2> inline_{};
    std::vector<std::unique_ptr<TimerSlot>> overflow_;
    size_t count_ = 0;
};

} // namespace auwrap::cf
