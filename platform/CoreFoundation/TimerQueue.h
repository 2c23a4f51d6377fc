// The timers of one run-loop mode, in the order they are due: a sorted lane for the timers
// that come back in about the order they are due, beside a hierarchical timing wheel for all
// others, so that adding, removing and firing a timer each cost the same at ten timers as at
// a hundred thousand. Internal.
//
// Time is cut into ticks of 1024 ns. The wheel has a cursor, a tick that never runs ahead of
// the clock; nodes due at or before it are "ready", all others hang in the wheel's slots.
// A tick is read as digits of 8 bits, and the wheel has a level for each digit: 256 slots a
// level, a slot of level L being 256^L ticks wide. A node sits at the level of the highest
// digit in which its tick and the cursor's differ, in the slot of its own digit there. As
// the cursor moves on, a slot of a higher level that it reaches is poured into the levels
// below (each node falls at most once per level); a level-0 slot it reaches, one tick wide,
// becomes the run.
//
// The levels (the static_asserts below this class pin these figures to the constants):
//
//   level  one slot       one slot      the level:    slots
//          (ticks)        (time)        its span      in use
//   0      1              1.024 us      262.1 us      256
//   1      2^8            262.1 us      67.11 ms      256
//   2      2^16           67.11 ms      17.18 s       256
//   3      2^24           17.18 s       73.30 min     256
//   4      2^32           73.30 min     13.03 days    256
//   5      2^40           13.03 days    9.13 years    256
//   6      2^48           9.13 years    584.5 years    64 (a tick has 54 bits)
//
// The range of due points a level holds follows: a node at level L is due less than the
// level's span ahead of the cursor, and a node due at least one of its slots ahead sits at L
// or above (above when the way there carries into a higher digit: a node one tick ahead sits
// at level 1 when the cursor is on the last tick of its level-0 round). Level 6 reaches the
// end of the clock's range, so every due point has a place.
//
// Ready nodes come in two lists. The run, sorted when it becomes ready, gives them up from
// its front in constant time, and takes at its end nodes that join in order at or before the
// cursor (a timer that fires over and over comes back in the order it is due). Any other
// node that joins at or before the cursor (a timer added with a date already past) goes to
// a small heap beside the run. The earliest node is the lesser of the two fronts.
//
// The lane. Timers that fire over and over go back in about the order they are due: those
// of one interval made together in exactly that order, others a few places out of it (each
// goes back at the next point of its own grid after its callout). Beside the wheel, a list in
// due order takes every node whose place is at most kLaneReach nodes back from its end, or
// at its front: joining it costs a look at its last few nodes, and leaving it from the front
// nothing, where the wheel places a node again at each level it falls through and sorts each
// tick's nodes. A node that would go deeper goes to the wheel. The earliest node is the
// earlier of the lane's front and the wheel's earliest.
//
// Nodes are intrusive (a timer's slot for a mode is its node), so nothing allocates but the
// heap beside the run, whose room is reserved ahead.
//
// Fetching ahead. With many timers, neither the nodes of a list the queue walks nor what
// firing a node touches are still in the cache when they are reached, and a pass that met
// each miss in turn would wait for each; asked for early, the misses overlap the work in
// between. The queue does all of it, knowing when a node's lines will be wanted, while what
// a node's firing touches is its owner's to say (Fetch):
//  - a walk of a list fetches the node kFetchAhead places on (TimerQueueNode::ahead), so
//    that several are on their way at once instead of each waited for in turn;
//  - a level-1 slot poured down comes due within its 256 ticks (262 us): soon enough that
//    fetching for each of its nodes' firings still pays;
//  - a pass firing a node fetches for the node that follows it (fetchFollowing), while the
//    node's own callout runs;
//  - the lane's front leaving fetches for the firing of the node kLaneFetchAhead places on,
//    and the node kFetchAhead places beyond that one (a node joining at the lane's end is the
//    `ahead` of the one kFetchAhead places back), so that the lane's walk never waits for a
//    node either.
#pragma once

#include "IndexedMinHeap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace auwrap::cf {

struct TimerQueueNode {
    /// When it is due, and its join order: ties are broken by the earlier join.
    int64_t due = 0;
    uint64_t seq = 0;

    bool before(const TimerQueueNode& other) const {
        return due != other.due ? due < other.due : seq < other.seq;
    }

    // Kept by the queue.
    /// In the wheel or the lane: a circular list, each list known by its first node. Null
    /// otherwise.
    TimerQueueNode* next = nullptr;
    TimerQueueNode* prev = nullptr;
    /// Set when the node some places further on in its list is appended, so that a walk of
    /// a list that is not in the cache can fetch several nodes at once. Only ever
    /// prefetched, never followed: it may be stale.
    const TimerQueueNode* ahead = nullptr;
    /// In the heap beside the run: its index there.
    uint32_t lateIndex = 0;
    /// The run is the wheel's level-0 slot at the cursor.
    enum class Place : uint8_t { out, wheel, late, lane };
    Place place = Place::out;
};

class TimerQueue {
public:
    /// Fetches into the cache what firing a node will touch (see "Fetching ahead" above).
    using Fetch = void (*)(const TimerQueueNode& node);

    explicit TimerQueue(Fetch fetchForFiring = nullptr);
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

    /// Fetches what firing the node queued after `node` will touch: for a pass about to fire
    /// `node`. The pass hands in the owner's Fetch itself, so that on the firing path the
    /// fetch is inlined rather than called through the pointer.
    template <typename FetchForFiring>
    void fetchFollowing(const TimerQueueNode& node, FetchForFiring fetch) const {
        if (node.next != nullptr)
            fetch(*node.next);
    }

    /// Calls `visit` with every node due at or before `bound`, in no particular order.
    template <typename Visit> void forEachDueBy(int64_t bound, Visit visit) const;

    /// Walks the whole wheel and says which of its invariants is broken, or "" when none is.
    /// For tests: it looks at every slot and node, so it is defined in debug builds only (a
    /// release build that calls it does not link).
    std::string checkWheel() const;

    // The wheel's scale, from which the table at the top of this file follows.
    static constexpr int kDigitBits = 8;
    static constexpr int kTickBits = 54;
    static constexpr int kLevels = (kTickBits + kDigitBits - 1) / kDigitBits;
    static constexpr int kSlotsPerLevel = 1 << kDigitBits;
    static constexpr int64_t kTickNs = int64_t{1} << (64 - kTickBits);
    static constexpr uint64_t slotTicks(int level) { return uint64_t{1} << (kDigitBits * level); }
    /// The ticks of a whole level, counting only the slots a tick's bits can reach.
    static constexpr uint64_t levelTicks(int level) {
        const int bits = kDigitBits * (level + 1);
        return uint64_t{1} << (bits < kTickBits ? bits : kTickBits);
    }
    static constexpr int slotsInUse(int level) {
        return static_cast<int>(levelTicks(level) / slotTicks(level));
    }

private:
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
    /// Queues the node in the lane when its place there is near the end; false otherwise.
    bool joinLane(TimerQueueNode& node);
    /// For a node that joined the lane at its end: the node kFetchAhead places back learns of
    /// it (TimerQueueNode::ahead), for the walk that fetches ahead.
    void markAheadInLane(TimerQueueNode& last);
    /// For the lane's front, about to leave: fetches for firing the nodes a few places on.
    void fetchAheadInLane();
    /// The earlier of two nodes, either of which may be null.
    static TimerQueueNode* earlierOf(TimerQueueNode* a, TimerQueueNode* b);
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

    const Fetch fetchForFiring_;
    std::unique_ptr<Wheel> wheel_;
    IndexedMinHeap<LateEntry> late_;
    /// The lane's first node; null when it is empty.
    TimerQueueNode* lane_ = nullptr;
    size_t laneCount_ = 0;
    /// The last lane node fetched for firing, and how many places behind the front it is
    /// (counted as the front leaves; nodes joining in between are not counted). Null when
    /// unknown.
    TimerQueueNode* laneFetched_ = nullptr;
    int laneFetchedAhead_ = 0;
    /// The lane node whose `ahead` the next node joining at the end becomes; null when
    /// unknown.
    TimerQueueNode* laneBehind_ = nullptr;
    uint64_t cursor_ = 0;
    size_t count_ = 0;

    friend struct TimerQueueTicks;
};

// The table at the top of this file, row by row: a slot's width and a level's span in
// nanoseconds (the top level's span, 2^64 ns, in ticks).
static_assert(TimerQueue::kTickNs == 1'024 && TimerQueue::kLevels == 7 &&
              TimerQueue::kSlotsPerLevel == 256);
static_assert(TimerQueue::slotTicks(0) * TimerQueue::kTickNs == 1'024 &&
              TimerQueue::levelTicks(0) * TimerQueue::kTickNs == 262'144);
static_assert(TimerQueue::slotTicks(1) * TimerQueue::kTickNs == 262'144 &&
              TimerQueue::levelTicks(1) * TimerQueue::kTickNs == 67'108'864);
static_assert(TimerQueue::slotTicks(2) * TimerQueue::kTickNs == 67'108'864 &&
              TimerQueue::levelTicks(2) * TimerQueue::kTickNs == 17'179'869'184);
static_assert(TimerQueue::slotTicks(3) * TimerQueue::kTickNs == 17'179'869'184 &&
              TimerQueue::levelTicks(3) * TimerQueue::kTickNs == 4'398'046'511'104);
static_assert(TimerQueue::slotTicks(4) * TimerQueue::kTickNs == 4'398'046'511'104 &&
              TimerQueue::levelTicks(4) * TimerQueue::kTickNs == 1'125'899'906'842'624);
static_assert(TimerQueue::slotTicks(5) * TimerQueue::kTickNs == 1'125'899'906'842'624 &&
              TimerQueue::levelTicks(5) * TimerQueue::kTickNs == 288'230'376'151'711'744);
static_assert(TimerQueue::slotTicks(6) * TimerQueue::kTickNs == 288'230'376'151'711'744 &&
              TimerQueue::levelTicks(6) == uint64_t{1} << 54);
static_assert(TimerQueue::slotsInUse(5) == 256 && TimerQueue::slotsInUse(6) == 64);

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
    // The lane is in order: its nodes due by the bound are those before the first that is not.
    if (const TimerQueueNode* node = lane_) {
        do {
            if (node->due > bound)
                break;
            visit(*node);
            node = node->next;
        } while (node != lane_);
    }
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
