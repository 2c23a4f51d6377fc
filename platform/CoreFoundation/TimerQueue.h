// The timers of one run-loop mode, in the order they are due: a hierarchical timing wheel, so
// that adding, removing and firing a timer each cost the same at ten timers as at a hundred
// thousand. Internal.
//
// Time is cut into ticks of 1024 ns. The wheel has a cursor, a tick that never runs ahead of
// the clock; nodes due at or before it are "ready", all others hang in the wheel's slots.
// Level L of the wheel has 64 slots of 64^L ticks each: a node sits at the lowest level
// where its tick and the cursor's differ only in that level's digit, in the slot of its own
// digit. As the cursor moves on, a slot of a higher level that it reaches is poured into the
// levels below (each node falls at most once per level); a level-0 slot it reaches, one tick
// wide, becomes the run.
//
// Ready nodes come in two lists. The run, sorted when it becomes ready, gives them up from
// its front in constant time, and takes at its end nodes that join in order at or before the
// cursor (a timer that fires over and over comes back in the order it is due). Any other
// node that joins at or before the cursor (a timer added with a date already past) goes to
// a small heap beside the run. The earliest node is the lesser of the two fronts.
//
// Nodes are intrusive (a timer's slot for a mode is its node), so nothing allocates but the
// heap beside the run, whose room is reserved ahead.
#pragma once

#include "IndexedMinHeap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace auwrap::cf {

struct TimerQueueNode {
    /// When it is due, and its join order: ties are broken by the earlier join.
    int64_t due = 0;
    uint64_t seq = 0;

    bool before(const TimerQueueNode& other) const {
        return due != other.due ? due < other.due : seq < other.seq;
    }

    // Kept by the queue.
    /// In the wheel: a circular list, each list known by its first node. Null otherwise.
    TimerQueueNode* next = nullptr;
    TimerQueueNode* prev = nullptr;
    /// Set when the node some places further on in its list is appended, so that a walk of
    /// a list that is not in the cache can fetch several nodes at once. Only ever
    /// prefetched, never followed: it may be stale.
    const TimerQueueNode* ahead = nullptr;
    /// In the heap beside the run: its index there.
    uint32_t lateIndex = 0;
    /// The run is the wheel's level-0 slot at the cursor.
    enum class Place : uint8_t { out, wheel, late };
    Place place = Place::out;
};

class TimerQueue {
public:
    /// Told of each node that a walk of a slot not in the cache brings within a tick or two
    /// of coming due, so that its owner can fetch what its firing will touch.
    using NearlyDue = void (*)(const TimerQueueNode& node);

    explicit TimerQueue(NearlyDue nearlyDue = nullptr);
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }

    /// Makes room for `count` nodes, so that inserts up to that size cannot fail. Throws
    /// std::bad_alloc, changing nothing, when the room cannot be had.
    void reserve(size_t count);

    /// Queues a node that is out, by its due and seq. Room must have been reserved.
    void insert(TimerQueueNode& node);
    /// Takes a queued node out.
    void remove(TimerQueueNode& node);

    /// The earliest node; null when empty. Moves nothing.
    TimerQueueNode* earliest();
    /// The earliest node when it is due at or before `limit`, otherwise null. The cursor
    /// moves up to it, never past `limit`.
    TimerQueueNode* earliestDueBy(int64_t limit);

    /// Calls `visit` with every node due at or before `bound`, in no particular order.
    template <typename Visit> void forEachDueBy(int64_t bound, Visit visit) const;

private:
    static constexpr int kDigitBits = 8;
    static constexpr int kTickBits = 54;
    static constexpr int kLevels = (kTickBits + kDigitBits - 1) / kDigitBits;
    static constexpr int kSlotsPerLevel = 1 << kDigitBits;
    static constexpr int kSlots = kLevels * kSlotsPerLevel;
    static constexpr int kWordsPerLevel = kSlotsPerLevel / 64;

    /// One bit a slot, for the first `count` slots.
    template <int count> struct SlotBits {
        std::array<uint64_t, count / 64> words{};

        bool test(int slot) const { return (words[slot / 64] >> (slot % 64)) & 1; }
        void set(int slot) { words[slot / 64] |= uint64_t{1} << (slot % 64); }
        void clear(int slot) { words[slot / 64] &= ~(uint64_t{1} << (slot % 64)); }
        /// The first slot set of `level`, or -1.
        int firstOf(int level) const {
            for (int word = level * kWordsPerLevel; word < (level + 1) * kWordsPerLevel; ++word)
                if (words[word] != 0)
                    return word * 64 + __builtin_ctzll(words[word]);
            return -1;
        }
    };

    struct LateEntry {
        TimerQueueNode* node;
        bool before(const LateEntry& other) const { return node->before(*other.node); }
        void placedAt(size_t index) const { node->lateIndex = static_cast<uint32_t>(index); }
    };

    /// The slots' lists; which slots ahead of the cursor hold anything, which are out of
    /// order, and which above level 0 hold more than one tick; and the earliest node of each
    /// slot above level 0 (null when unknown; a level-0 slot in order starts with its
    /// earliest). Made with the first room reserved.
    struct Wheel {
        std::array<TimerQueueNode*, kSlots> lists{};
        SlotBits<kSlots> occupied;
        SlotBits<kSlots> unsorted;
        SlotBits<kSlots> mixed;
        std::array<TimerQueueNode*, kSlots - kSlotsPerLevel> earliestAbove0{};
    };

    int runSlot() const { return static_cast<int>(cursor_ % kSlotsPerLevel); }
    TimerQueueNode*& runList() { return wheel_->lists[runSlot()]; }
    TimerQueueNode*& earliestOf(int slot) { return wheel_->earliestAbove0[slot - kSlotsPerLevel]; }
    /// The slot of a tick ahead of the cursor. A node's slot is not kept but worked out
    /// again: a slot holds just the ticks that lead there from the cursor, and when the
    /// cursor moves, the nodes of the slot it reaches are the only ones whose way changes.
    int slotAhead(uint64_t tick) const;
    /// The slot of a node in the wheel; the run's for a node at or before the cursor.
    int slotOf(const TimerQueueNode& node) const;
    void place(TimerQueueNode& node);
    TimerQueueNode* readyFront() const;
    /// The slot the cursor reaches next, or -1 when the wheel is empty.
    int nextSlot() const;
    /// Moves the cursor to the start of `slot`: a level-0 slot becomes the run, a higher
    /// one is poured into the levels below and the run.
    void advanceTo(int slot);
    /// Moves a slot whose nodes all have one tick as a whole, into the run or the slot below.
    void moveWholeSlot(int slot);
    TimerQueueNode* earliestInSlot(int slot);
    TimerQueueNode* takeList(int slot);
    void sortLevel0Slot(int slot);

    const NearlyDue nearlyDue_;
    std::unique_ptr<Wheel> wheel_;
    IndexedMinHeap<LateEntry> late_;
    uint64_t cursor_ = 0;
    size_t count_ = 0;

    friend struct TimerQueueTicks;
};

/// A due point's place on the wheel's scale of ticks, which keeps the order of due points.
struct TimerQueueTicks {
    static constexpr int kTickShift = 64 - TimerQueue::kTickBits;
    static constexpr int kDigitBits = TimerQueue::kDigitBits;

    static uint64_t of(int64_t due) {
        return (static_cast<uint64_t>(due) ^ (uint64_t{1} << 63)) >> kTickShift;
    }
    /// The first tick of `slot` as seen from `cursor`.
    static uint64_t slotStart(uint64_t cursor, int slot) {
        const int level = slot / TimerQueue::kSlotsPerLevel;
        const int shift = kDigitBits * level;
        const uint64_t digit = static_cast<uint64_t>(slot % TimerQueue::kSlotsPerLevel);
        const uint64_t above = (cursor >> shift >> kDigitBits) << kDigitBits << shift;
        return above | (digit << shift);
    }
};

template <typename Visit> void TimerQueue::forEachDueBy(int64_t bound, Visit visit) const {
    const auto visitList = [&](const TimerQueueNode* first) {
        if (first == nullptr)
            return;
        const TimerQueueNode* node = first;
        do {
            if (node->due <= bound)
                visit(*node);
            node = node->next;
        } while (node != first);
    };
    for (size_t i = 0; i < late_.size(); ++i)
        if (late_.at(i).node->due <= bound)
            visit(*late_.at(i).node);
    if (wheel_ == nullptr)
        return;
    // The run may hold nodes from before the cursor; every other slot in use lies ahead of
    // it, and is marked occupied.
    visitList(wheel_->lists[runSlot()]);
    const uint64_t last = TimerQueueTicks::of(bound);
    for (size_t word = 0; word < wheel_->occupied.words.size(); ++word) {
        for (uint64_t bits = wheel_->occupied.words[word]; bits != 0; bits &= bits - 1) {
            const int slot = static_cast<int>(word * 64) + __builtin_ctzll(bits);
            if (TimerQueueTicks::slotStart(cursor_, slot) <= last)
                visitList(wheel_->lists[slot]);
        }
    }
}

} // namespace auwrap::cf
