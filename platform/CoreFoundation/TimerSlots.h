// The modes a timer is in, each with the place of its entry in that mode's heap. Internal.
//
// Heap entries point straight at their slot to tell it where they moved (one store per
// move), so a slot never moves while in use: the first two live inside the timer (one or
// two modes is the usual case), any further ones in allocations of their own.
#pragma once

#include <algorithm>
#include <array>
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

    /// A new, parked slot for `mode`. Throws std::bad_alloc, changing nothing, when a slot
    /// beyond the inline ones cannot be had.
    TimerSlot& add(RunLoopMode* mode) {
        TimerSlot* slot = nullptr;
        for (TimerSlot& candidate : inline_) {
            if (candidate.mode == nullptr) {
                slot = &candidate;
                break;
            }
        }
        if (slot == nullptr) {
            auto extra = std::make_unique<TimerSlot>();
            overflow_.push_back(std::move(extra));
            slot = overflow_.back().get();
        }
        slot->mode = mode;
        slot->queueIndex = kParked;
        ++count_;
        return *slot;
    }

    void remove(TimerSlot& slot) {
        --count_;
        slot.mode = nullptr;
        const auto owned = std::find_if(overflow_.begin(), overflow_.end(),
                                        [&](const auto& extra) { return extra.get() == &slot; });
        if (owned != overflow_.end()) {
            std::swap(*owned, overflow_.back());
            overflow_.pop_back();
        }
    }

    /// Some slot in use; there must be one.
    TimerSlot& any() {
        TimerSlot* found = nullptr;
        forEach([&](TimerSlot& slot) { found = &slot; });
        return *found;
    }

    /// Calls `visit` with every slot in use. `visit` must not add or remove slots.
    template <typename Visit> void forEach(Visit visit) {
        for (TimerSlot& slot : inline_)
            if (slot.mode != nullptr)
                visit(slot);
        for (const auto& extra : overflow_)
            visit(*extra);
    }

private:
    std::array<TimerSlot, 2> inline_{};
    std::vector<std::unique_ptr<TimerSlot>> overflow_;
    size_t count_ = 0;
};

} // namespace auwrap::cf
