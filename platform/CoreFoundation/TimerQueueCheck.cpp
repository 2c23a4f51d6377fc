// The queue's own check of its invariants, for tests: every slot and node of the wheel and
// the lane walked and compared with what the queue keeps about them. Debug builds only.
#include "TimerQueue.h"

#include <string>

namespace auwrap::cf {

namespace {
using Node = TimerQueueNode;
} // namespace

#ifndef NDEBUG
// Walks the wheel's slots, then the lane, then the heap beside the run, counting each node it
// meets; returns the first broken rule it finds, wheel faults prefixed with their slot, and the
// empty string only when every check passes and the total matches count_.
std::string TimerQueue::checkWheel() const {
    const auto at = [](int slot) { return "slot " + std::to_string(slot) + ": "; };
    size_t counted = 0;
    if (wheel_ != nullptr) {
        const int run = runSlot();
        // The run is the level-0 slot at the cursor: it may hold nodes but is never marked
        // occupied, since occupied marks only slots ahead of the cursor, the ones forEachDueBy
        // scans by their start tick.
        if (wheel_->occupied.test(run))
            return at(run) + "the run is marked occupied";
        for (int slot = 0; slot < kSlots; ++slot) {
            const Node* first = wheel_->lists[slot];
            const bool above0 = slot >= kSlotsPerLevel;
            // The run is skipped because its occupied bit is always clear, whatever it holds.
            if (slot != run && wheel_->occupied.test(slot) != (first != nullptr))
                return at(slot) + "its occupied bit disagrees with its list";
            // Level 6 uses only 64 of its 256 slots (a tick has 54 bits), so slot 6*256+64 and
            // above must stay empty.
            if (above0 && slot % kSlotsPerLevel >= slotsInUse(slot / kSlotsPerLevel) &&
                first != nullptr)
                return at(slot) + "no tick leads to it, yet it holds nodes";
            if (first == nullptr) {
                if (wheel_->unsorted.test(slot) || wheel_->mixed.test(slot))
                    return at(slot) + "empty, yet marked unsorted or mixed";
                if (above0 && wheel_->earliestAbove0[slot - kSlotsPerLevel] != nullptr)
                    return at(slot) + "empty, yet has an earliest node";
                continue;
            }
            // A level-0 slot is one tick wide, so its nodes cannot be of several ticks.
            if (!above0 && wheel_->mixed.test(slot))
                return at(slot) + "a level-0 slot marked mixed";
            if (slot == run && wheel_->unsorted.test(slot))
                return at(slot) + "the run is marked unsorted";
            // Only slots above level 0 cache an earliest node; a null cache means unknown and is
            // not checked.
            const Node* cached = above0 ? wheel_->earliestAbove0[slot - kSlotsPerLevel] : nullptr;
            const Node* earliest = first;
            bool cachedFound = false;
            const Node* node = first;
            do {
                ++counted;
                if (node->place != Node::Place::wheel)
                    return at(slot) + "a node not placed in the wheel";
                if (node->next->prev != node || node->prev->next != node)
                    return at(slot) + "links that do not agree both ways";
                if (slotOf(*node) != slot)
                    return at(slot) + "a node whose tick and the cursor give another slot";
                // Only neighbours are compared: any descent in the list requires the unsorted
                // mark, while a slot in order may still carry it.
                if (node != first && node->before(*node->prev) && !wheel_->unsorted.test(slot))
                    return at(slot) + "out of order, yet not marked unsorted";
                // Comparing each tick with the first node's is enough: two nodes of different
                // ticks cannot both share the first node's tick.
                if (node != first &&
                    TimerQueueTicks::of(node->due) != TimerQueueTicks::of(first->due) && above0 &&
                    !wheel_->mixed.test(slot))
                    return at(slot) + "nodes of several ticks, yet not marked mixed";
                if (node->before(*earliest))
                    earliest = node;
                cachedFound = cachedFound || node == cached;
                // Bounds the walk, so that a list that never returns to its first node stops after
                // count_ + 1 nodes instead of looping.
                if (counted > count_)
                    return at(slot) + "more nodes than the count, or a list that never closes";
                node = node->next;
            } while (node != first);
            // The cache must be a node of this list and the earliest of it by due, then seq.
            if (cached != nullptr && (!cachedFound || cached != earliest))
                return at(slot) + "its cached earliest node is not its earliest";
        }
    }
    // These two are hints for fetching ahead, but whatever they point to must still be in the
    // lane.
    if (laneFetched_ != nullptr && laneFetched_->place != Node::Place::lane)
        return "the lane: the node fetched ahead to is not in it";
    if (laneBehind_ != nullptr && laneBehind_->place != Node::Place::lane)
        return "the lane: the node its next end marks ahead is not in it";
    // The lane is counted apart so that its total can be held against laneCount_.
    const size_t countedBeforeLane = counted;
    if (lane_ != nullptr) {
        const Node* node = lane_;
        do {
            ++counted;
            if (node->place != Node::Place::lane)
                return "the lane: a node not placed in it";
            if (node->next->prev != node || node->prev->next != node)
                return "the lane: links that do not agree both ways";
            if (node != lane_ && node->before(*node->prev))
                return "the lane: out of order";
            if (counted > count_)
                return "the lane: more nodes than the count, or a list that never closes";
            node = node->next;
        } while (node != lane_);
    }
    if (counted - countedBeforeLane != laneCount_)
        return "the lane: " + std::to_string(counted - countedBeforeLane) + " nodes, counted as " +
               std::to_string(laneCount_);
    for (size_t index = 0; index < late_.size(); ++index) {
        const Node* node = late_.at(index).node;
        ++counted;
        // lateIndex must equal the entry's index in the heap array, as LateEntry::placedAt sets
        // it.
        if (node->place != Node::Place::late || node->lateIndex != index)
            return "beside the run: a node that does not know its place in the heap";
        if (TimerQueueTicks::of(node->due) > cursor_)
            return "beside the run: a node not yet due at the cursor";
        // Each entry is checked against its parent alone, at (index - 1) / 2 (indexes 5 and 6 have
        // parent 2), which is enough for heap order.
        if (index > 0 && node->before(*late_.at((index - 1) / 2).node))
            return "beside the run: out of heap order";
    }
    // Wheel, lane and heap together must hold exactly count_ nodes.
    if (counted != count_)
        return "the count is " + std::to_string(count_) + " for " + std::to_string(counted) +
               " nodes";
    return {};
}
#endif

} // namespace auwrap::cf
