#include "TimerQueue.h"

#include <algorithm>
#include <cassert>

namespace auwrap::cf {

namespace {

using Node = TimerQueueNode;

/// How many nodes ahead a walk of a list fetches (see "Fetching ahead" in TimerQueue.h).
constexpr int kFetchAhead = 8;

/// How far back from the lane's end a node joining it may look for its place (see "The
/// lane" in TimerQueue.h): far enough for timers of one interval that go back in a pass a
/// little out of order, near enough that a node which would go deeper costs no more than
/// placing it in the wheel does.
constexpr int kLaneReach = 16;

/// How many nodes behind the lane's front the queue fetches for firing (see "The lane").
constexpr int kLaneFetchAhead = 8;

void append(Node*& first, Node& node) {
    if (first == nullptr) {
        node.next = node.prev = &node;
        first = &node;
        return;
    }
    Node* last = first->prev;
    node.prev = last;
    node.next = first;
    last->next = &node;
    first->prev = &node;
    Node* behind = last;
    for (int place = 1; place < kFetchAhead; ++place)
        behind = behind->prev;
    behind->ahead = &node;
}

/// Links `node` into a circular list right after `after`.
void linkAfter(Node& after, Node& node) {
    node.prev = &after;
    node.next = after.next;
    after.next->prev = &node;
    after.next = &node;
}

void unlink(Node*& first, Node& node) {
    if (node.next == &node) {
        first = nullptr;
    } else {
        node.prev->next = node.next;
        node.next->prev = node.prev;
        if (first == &node)
            first = node.next;
    }
    node.next = node.prev = nullptr;
}

/// Merges two null-terminated lists, each in order, into one; equal nodes keep their lists'
/// order, first before second.
Node* merge(Node* first, Node* second) {
    Node head;
    Node* tail = &head;
    while (first != nullptr && second != nullptr) {
        Node*& taken = second->before(*first) ? second : first;
        tail->next = taken;
        tail = taken;
        taken = taken->next;
    }
    tail->next = first != nullptr ? first : second;
    return head.next;
}

/// Sorts a null-terminated list of `count` nodes.
Node* mergeSort(Node* list, size_t count) {
    if (count < 2)
        return list;
    Node* middle = list;
    for (size_t i = 1; i < count / 2; ++i)
        middle = middle->next;
    Node* second = middle->next;
    middle->next = nullptr;
    return merge(mergeSort(list, count / 2), mergeSort(second, count - count / 2));
}

int highestBit(uint64_t value) {
    return 63 - __builtin_clzll(value);
}

} // namespace

TimerQueue::TimerQueue(Fetch fetchForFiring) : fetchForFiring_(fetchForFiring) {}
TimerQueue::~TimerQueue() = default;

void TimerQueue::reserve(size_t count) {
    if (wheel_ == nullptr)
        wheel_ = std::make_unique<Wheel>();
    late_.reserve(count);
}

void TimerQueue::insert(TimerQueueNode& node) {
    assert(node.place == Node::Place::out);
    // The cursor never runs ahead of the clock, but the clock may go back (a manual clock
    // set anew). An empty queue takes the cursor back with it, so that later timers find
    // their places in the wheel rather than all in the heap beside the run.
    if (count_ == 0)
        cursor_ = std::min(cursor_, TimerQueueTicks::of(node.due));
    if (!joinLane(node))
        place(node);
    ++count_;
}

bool TimerQueue::joinLane(TimerQueueNode& node) {
    if (lane_ == nullptr) {
        node.next = node.prev = &node;
        lane_ = &node;
    } else if (node.before(*lane_)) {
        // Earlier than all of it (a timer dated before every other one): the new front.
        linkAfter(*lane_->prev, node);
        lane_ = &node;
    } else {
        // Walked back from the end, the node goes after the first node it does not come
        // before: the front at the latest.
        Node* after = lane_->prev;
        int step = 0;
        while (node.before(*after)) {
            if (++step == kLaneReach)
                return false;
            after = after->prev;
        }
        linkAfter(*after, node);
        // The node that marks the next one ahead stays kFetchAhead places back from the end,
        // so that the distance the lane's walk fetches ahead does not drift.
        if (step == 0)
            markAheadInLane(node);
        else if (step < kFetchAhead && laneBehind_ != nullptr)
            laneBehind_ = laneBehind_->next;
    }
    node.place = Node::Place::lane;
    ++laneCount_;
    return true;
}

void TimerQueue::remove(TimerQueueNode& node) {
    switch (node.place) {
    case Node::Place::wheel: {
        const int slot = slotOf(node);
        unlink(wheel_->lists[slot], node);
        if (wheel_->lists[slot] == nullptr) {
            wheel_->occupied.clear(slot);
            wheel_->unsorted.clear(slot);
            wheel_->mixed.clear(slot);
        }
        if (slot >= kSlotsPerLevel && earliestOf(slot) == &node)
            earliestOf(slot) = nullptr;
        break;
    }
    case Node::Place::late:
        late_.erase(node.lateIndex);
        break;
    case Node::Place::lane:
        if (&node == laneBehind_)
            laneBehind_ = nullptr;
        else if (laneBehind_ != nullptr && &node == lane_->prev)
            laneBehind_ = laneBehind_ == lane_ ? nullptr : laneBehind_->prev; // kept as far back
        if (&node == laneFetched_)
            laneFetched_ = nullptr;
        else if (&node == lane_)
            fetchAheadInLane();
        unlink(lane_, node);
        --laneCount_;
        break;
    case Node::Place::out:
        assert(false && "the node is not queued");
        return;
    }
    node.place = Node::Place::out;
    --count_;
}

void TimerQueue::markAheadInLane(TimerQueueNode& last) {
    if (laneBehind_ == nullptr) {
        // Found by walking back, then moved on by one a node that joins at the end. A lane too
        // short to reach back that far keeps walking until it is long enough: moved on from
        // here, the distance would stay as short as the lane is now.
        Node* from = last.prev;
        bool wrapped = false;
        for (int place = 1; place < kFetchAhead; ++place) {
            wrapped = wrapped || from == lane_;
            from = from->prev;
        }
        from->ahead = &last;
        laneBehind_ = wrapped ? nullptr : from->next;
        return;
    }
    laneBehind_->ahead = &last;
    laneBehind_ = laneBehind_->next;
}

void TimerQueue::fetchAheadInLane() {
    // The front is leaving: what was fetched comes one place nearer, and one more node is
    // fetched; two while the distance is short of kLaneFetchAhead, to build it up again.
    if (laneFetched_ == nullptr) {
        laneFetched_ = lane_;
        laneFetchedAhead_ = 0;
    } else {
        --laneFetchedAhead_;
    }
    for (int more = laneFetchedAhead_ < kLaneFetchAhead ? 2 : 1; more > 0; --more) {
        TimerQueueNode* next = laneFetched_->next;
        if (next == lane_)
            break; // the lane's end
        laneFetched_ = next;
        ++laneFetchedAhead_;
        // Its node was fetched when the node kFetchAhead places before it was; so, for the
        // walk to come, is the one kFetchAhead places on.
        __builtin_prefetch(next->ahead);
        if (fetchForFiring_ != nullptr)
            fetchForFiring_(*next);
    }
    // Nothing behind the front: there is no node to keep.
    if (laneFetched_ == lane_)
        laneFetched_ = nullptr;
}

TimerQueueNode* TimerQueue::earliest() {
    if (laneCount_ == count_)
        return lane_;
    TimerQueueNode* inWheel = readyFront();
    if (inWheel == nullptr) {
        const int slot = nextSlot();
        inWheel = slot < 0 ? nullptr : earliestInSlot(slot);
    }
    return earlierOf(lane_, inWheel);
}

TimerQueueNode* TimerQueue::earliestDueBy(int64_t limit) {
    const uint64_t lastTick = TimerQueueTicks::of(limit);
    const auto dueBy = [limit](TimerQueueNode* node) {
        return node != nullptr && node->due <= limit ? node : nullptr;
    };
    // With all its nodes in the lane, the wheel has nothing to look through.
    if (laneCount_ == count_)
        return dueBy(lane_);
    for (;;) {
        if (TimerQueueNode* ready = readyFront())
            return dueBy(earlierOf(lane_, ready));
        const int slot = nextSlot();
        if (slot < 0 || TimerQueueTicks::slotStart(cursor_, slot) > lastTick)
            return dueBy(lane_);
        // Everything in the wheel lies at or after that slot's start.
        if (lane_ != nullptr &&
            TimerQueueTicks::of(lane_->due) < TimerQueueTicks::slotStart(cursor_, slot))
            return dueBy(lane_);
        advanceTo(slot);
    }
}

TimerQueueNode* TimerQueue::earlierOf(TimerQueueNode* a, TimerQueueNode* b) {
    if (a == nullptr || (b != nullptr && b->before(*a)))
        return b;
    return a;
}

void TimerQueue::place(TimerQueueNode& node) {
    assert(wheel_ != nullptr && "room is reserved before the first insert");
    const uint64_t tick = TimerQueueTicks::of(node.due);
    if (tick <= cursor_) {
        // Ready at once. Timers that fire over and over come back in the order they are due,
        // so most go to the end of the run; the heap takes the others.
        Node*& run = runList();
        if (run == nullptr || !node.before(*run->prev)) {
            node.place = Node::Place::wheel;
            append(run, node);
        } else {
            node.place = Node::Place::late;
            node.next = node.prev = nullptr;
            late_.push({&node});
        }
        return;
    }
    const int slot = slotAhead(tick);
    node.place = Node::Place::wheel;
    Node*& list = wheel_->lists[slot];
    if (list == nullptr) {
        wheel_->occupied.set(slot);
        if (slot >= kSlotsPerLevel)
            earliestOf(slot) = &node;
    } else {
        // A level-0 slot, one tick wide, becomes a run, which must be in order then; a slot
        // above may come down whole into one of level 0.
        const Node& last = *list->prev;
        if (node.before(last))
            wheel_->unsorted.set(slot);
        if (slot >= kSlotsPerLevel) {
            if (TimerQueueTicks::of(last.due) != tick)
                wheel_->mixed.set(slot);
            Node*& slotEarliest = earliestOf(slot);
            if (slotEarliest != nullptr && node.before(*slotEarliest))
                slotEarliest = &node;
        }
    }
    append(list, node);
}

TimerQueueNode* TimerQueue::readyFront() const {
    TimerQueueNode* late = late_.empty() ? nullptr : late_.top().node;
    TimerQueueNode* run = wheel_ != nullptr ? wheel_->lists[runSlot()] : nullptr;
    if (run == nullptr || (late != nullptr && late->before(*run)))
        return late;
    return run;
}

int TimerQueue::nextSlot() const {
    if (wheel_ == nullptr)
        return -1;
    // Every slot in use lies ahead of the cursor, and a lower level's slots all come before
    // a higher one's: the first slot in use of the lowest level in use comes next.
    for (int level = 0; level < kLevels; ++level)
        if (const int slot = wheel_->occupied.firstOf(level); slot >= 0)
            return slot;
    return -1;
}

void TimerQueue::advanceTo(int slot) {
    assert(runList() == nullptr && late_.empty() && "the cursor moves only when nothing is ready");
    cursor_ = TimerQueueTicks::slotStart(cursor_, slot);
    if (slot < kSlotsPerLevel) {
        // A level-0 slot holds one tick: the slot itself becomes the run.
        wheel_->occupied.clear(slot);
        sortLevel0Slot(slot);
        return;
    }
    if (!wheel_->mixed.test(slot)) {
        moveWholeSlot(slot);
        return;
    }
    wheel_->mixed.clear(slot);
    wheel_->unsorted.clear(slot);
    Node* list = takeList(slot);
    // The list is circular; walked as a null-terminated one, each node free to go elsewhere.
    list->prev->next = nullptr;
    while (list != nullptr) {
        Node& node = *list;
        list = node.next;
        // Both fetches: see "Fetching ahead" in TimerQueue.h.
        __builtin_prefetch(node.ahead);
        place(node);
        if (fetchForFiring_ != nullptr && slot < 2 * kSlotsPerLevel)
            fetchForFiring_(node);
    }
}

int TimerQueue::slotAhead(uint64_t tick) const {
    const int level = highestBit(tick ^ cursor_) / TimerQueueTicks::kDigitBits;
    const int digit =
        static_cast<int>((tick >> (TimerQueueTicks::kDigitBits * level)) % kSlotsPerLevel);
    return level * kSlotsPerLevel + digit;
}

int TimerQueue::slotOf(const TimerQueueNode& node) const {
    const uint64_t tick = TimerQueueTicks::of(node.due);
    return tick <= cursor_ ? runSlot() : slotAhead(tick);
}

void TimerQueue::moveWholeSlot(int slot) {
    // Every node of the slot has one tick, so all go to one place, the slot they leave
    // being the earliest in use: the run, or a lower slot that is empty. The list moves as
    // it is, in order or not, with no node touched.
    const uint64_t tick = TimerQueueTicks::of(wheel_->lists[slot]->due);
    const int to = tick == cursor_ ? runSlot() : slotAhead(tick);
    assert(wheel_->lists[to] == nullptr);
    if (wheel_->unsorted.test(slot)) {
        wheel_->unsorted.clear(slot);
        wheel_->unsorted.set(to);
    }
    if (to >= kSlotsPerLevel)
        earliestOf(to) = earliestOf(slot);
    wheel_->lists[to] = takeList(slot);
    if (to == runSlot())
        sortLevel0Slot(to);
    else
        wheel_->occupied.set(to);
}

TimerQueueNode* TimerQueue::earliestInSlot(int slot) {
    if (slot < kSlotsPerLevel) {
        sortLevel0Slot(slot);
        return wheel_->lists[slot];
    }
    Node*& cached = earliestOf(slot);
    if (cached == nullptr) {
        Node* first = wheel_->lists[slot];
        cached = first;
        for (Node* node = first->next; node != first; node = node->next)
            if (node->before(*cached))
                cached = node;
    }
    return cached;
}

TimerQueueNode* TimerQueue::takeList(int slot) {
    Node* list = wheel_->lists[slot];
    wheel_->lists[slot] = nullptr;
    if (slot >= kSlotsPerLevel)
        earliestOf(slot) = nullptr;
    wheel_->occupied.clear(slot);
    return list;
}

void TimerQueue::sortLevel0Slot(int slot) {
    if (!wheel_->unsorted.test(slot))
        return;
    wheel_->unsorted.clear(slot);
    Node*& run = wheel_->lists[slot];
    size_t count = 1;
    for (Node* node = run->next; node != run; node = node->next)
        ++count;
    run->prev->next = nullptr;
    Node* sorted = mergeSort(run, count);
    // Back to a circular list with its links both ways.
    Node* last = sorted;
    for (Node* node = sorted->next; node != nullptr; node = node->next) {
        node->prev = last;
        last = node;
    }
    last->next = sorted;
    sorted->prev = last;
    run = sorted;
}

} // namespace auwrap::cf
