// The timer queue against an ordered set: inserts anywhere in time (behind the cursor, in
// the same tick, centuries ahead), removals from every place a node can be, and the cursor
// moving on as a run loop moves it. In debug builds the wheel's own invariants are checked
// after every operation too, so that a fault shows where it is made, not only once it has
// put a node out of order.
#include <TimerQueue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using auwrap::cf::TimerQueue;
using auwrap::cf::TimerQueueNode;

using Key = std::pair<int64_t, uint64_t>;

class QueueModel {
public:
    explicit QueueModel(size_t capacity) : nodes_(capacity) { queue_.reserve(capacity); }

    TimerQueue& queue() { return queue_; }
    TimerQueueNode& node(size_t id) { return nodes_[id]; }
    bool queued(size_t id) const { return nodes_[id].place != TimerQueueNode::Place::out; }

    void insert(size_t id, int64_t due) {
        nodes_[id].due = due;
        nodes_[id].seq = nextSeq_++;
        queue_.insert(nodes_[id]);
        expected_.insert({{due, nodes_[id].seq}, id});
        checkWheel();
    }

    void remove(size_t id) {
        queue_.remove(nodes_[id]);
        expected_.erase({{nodes_[id].due, nodes_[id].seq}, id});
        checkWheel();
    }

    /// The queue's earliestDueBy, which may move the cursor.
    TimerQueueNode* earliestDueBy(int64_t limit) {
        TimerQueueNode* next = queue_.earliestDueBy(limit);
        checkWheel();
        return next;
    }

    /// Reports the first invariant of the wheel found broken, and when; check() then stops
    /// the test.
    void checkWheel() {
        ++operations_;
#ifndef NDEBUG
        if (!broken_.empty())
            return;
        broken_ = queue_.checkWheel();
        if (!broken_.empty())
            ADD_FAILURE() << "after operation " << operations_ << ", " << broken_;
#endif
    }

    /// Takes out, earliest first, every node due by `limit`, checking the order.
    void drainDueBy(int64_t limit) {
        while (TimerQueueNode* next = earliestDueBy(limit)) {
            ASSERT_FALSE(expected_.empty());
            ASSERT_EQ(next, &nodes_[expected_.begin()->second]);
            ASSERT_LE(next->due, limit);
            remove(expected_.begin()->second);
        }
        if (!expected_.empty())
            ASSERT_GT(expected_.begin()->first.first, limit);
    }

    void check() {
        ASSERT_TRUE(broken_.empty());
        ASSERT_EQ(queue_.size(), expected_.size());
        ASSERT_EQ(queue_.empty(), expected_.empty());
        TimerQueueNode* earliest = queue_.earliest();
        checkWheel();
        if (expected_.empty()) {
            ASSERT_EQ(earliest, nullptr);
            return;
        }
        ASSERT_EQ(earliest, &nodes_[expected_.begin()->second]);
    }

    void checkDueBy(int64_t bound) {
        std::vector<const TimerQueueNode*> visited;
        queue_.forEachDueBy(bound, [&](const TimerQueueNode& node) { visited.push_back(&node); });
        std::vector<const TimerQueueNode*> wanted;
        for (const auto& [key, id] : expected_)
            if (key.first <= bound)
                wanted.push_back(&nodes_[id]);
        std::sort(visited.begin(), visited.end());
        std::sort(wanted.begin(), wanted.end());
        ASSERT_EQ(visited, wanted);
    }

private:
    std::vector<TimerQueueNode> nodes_;
    TimerQueue queue_;
    std::set<std::pair<Key, size_t>> expected_;
    uint64_t nextSeq_ = 0;
    size_t operations_ = 0;
    std::string broken_;
};

// A run loop's use, at random: time moves on in steps (and now and then back); due nodes
// leave earliest first; others are added near now, behind the cursor, far ahead, or
// removed from wherever they are.
TEST(TimerQueueTest, GivesUpNodesEarliestFirstWhateverTheirPlace) {
    constexpr size_t kNodes = 2000;
    QueueModel model(kNodes);
    std::mt19937_64 random(2024);
    int64_t now = -5'000'000'000; // the scheduling clock may read below zero
    const auto pick = [&](int64_t low, int64_t high) {
        return low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1));
    };

    for (int step = 0; step < 30'000; ++step) {
        const size_t id = random() % kNodes;
        const int choice = static_cast<int>(random() % 10);
        if (!model.queued(id)) {
            int64_t due = 0;
            switch (choice % 5) {
            case 0:
                due = pick(now - 10'000'000, now);
                break; // already past
            case 1:
                due = now + pick(0, 2048);
                break; // this tick or the next
            case 2:
                due = now + pick(0, 5'000'000);
                break; // within a few ms
            case 3:
                due = now + pick(0, 1LL << 40);
                break; // minutes ahead
            default:
                due = now + (pick(0, 3) * 1'000'000);
                break; // ties on a grid
            }
            model.insert(id, due);
        } else if (choice < 3) {
            model.remove(id);
        }
        if (choice == 9) {
            now += pick(0, 3'000'000);
            ASSERT_NO_FATAL_FAILURE(model.drainDueBy(now));
        } else if (choice == 8 && step % 50 == 0) {
            // The clock set back, as a manual clock made anew may be: the cursor is then
            // ahead of it.
            now -= pick(0, 50'000'000);
        }
        ASSERT_NO_FATAL_FAILURE(model.check());
        if (step % 97 == 0)
            ASSERT_NO_FATAL_FAILURE(model.checkDueBy(now + pick(0, 10'000'000)));
    }
}

// Timers that fire over and over at one period: the cursor crosses every level's slots, and
// ties keep their join order.
TEST(TimerQueueTest, RepeatingTimersComeBackInDueOrderAcrossEveryLevel) {
    constexpr size_t kNodes = 300;
    QueueModel model(kNodes);
    const int64_t period = 1'000'000;
    // Three timers share every due point.
    for (size_t id = 0; id < kNodes; ++id)
        model.insert(id, static_cast<int64_t>(id / 3) * (period / 100));
    int64_t now = 0;
    for (int round = 0; round < 200; ++round) {
        now += period / 7;
        while (TimerQueueNode* next = model.earliestDueBy(now)) {
            const int64_t due = next->due;
            const size_t id = static_cast<size_t>(next - &model.node(0));
            model.remove(id);
            model.insert(id, due + period);
            ASSERT_NO_FATAL_FAILURE(model.check());
        }
    }
    // Centuries on, past the top levels of the wheel.
    now = std::numeric_limits<int64_t>::max() / 2;
    for (size_t id = 0; id < kNodes; ++id) {
        model.remove(id);
        model.insert(id, now + static_cast<int64_t>(id) * 1'000'000'000);
    }
    ASSERT_NO_FATAL_FAILURE(model.drainDueBy(std::numeric_limits<int64_t>::max()));
    ASSERT_NO_FATAL_FAILURE(model.check());
    EXPECT_TRUE(model.queue().empty());
}

// Timers that come back in order keep to the lane beside the wheel, while nodes that join
// far from its end (here each earlier than every node before it, at every scale from a tick
// to years) go to the wheel's levels; the two give up their nodes as one queue, also when
// taken out from the middle or the end of either.
TEST(TimerQueueTest, NodesFarFromTheLanesEndGoToTheWheelAndAllComeOutInOrder) {
    constexpr size_t kRepeating = 100;
    constexpr size_t kScattered = 200;
    QueueModel model(kRepeating + kScattered);
    const int64_t period = 1'000'000;
    for (size_t id = 0; id < kRepeating; ++id)
        model.insert(id, static_cast<int64_t>(id) * (period / kRepeating));
    // Runs of nodes each earlier than the one before, from years ahead down to a
    // microsecond: all but the first few of a run have their place deep in the lane.
    for (size_t i = 0; i < kScattered; ++i) {
        const int shift = 54 - static_cast<int>(i % 45);
        model.insert(kRepeating + i, (int64_t{1} << shift) - static_cast<int64_t>(i));
    }
    ASSERT_NO_FATAL_FAILURE(model.check());
    size_t inWheel = 0;
    for (size_t id = 0; id < kRepeating + kScattered; ++id)
        inWheel += model.node(id).place == TimerQueueNode::Place::wheel ? 1 : 0;
    EXPECT_GT(inWheel, kScattered / 2);
    EXPECT_EQ(model.node(0).place, TimerQueueNode::Place::lane);
    // Some go from the lane's end and from the middle of the wheel's lists.
    for (size_t id = kRepeating - 1; id + 10 > kRepeating; --id)
        model.remove(id);
    for (size_t i = 0; i < kScattered; i += 7)
        model.remove(kRepeating + i);
    ASSERT_NO_FATAL_FAILURE(model.check());
    int64_t now = 0;
    for (int round = 0; round < 50; ++round) {
        now += period / 3;
        while (TimerQueueNode* next = model.earliestDueBy(now)) {
            const size_t id = static_cast<size_t>(next - &model.node(0));
            const int64_t due = next->due;
            model.remove(id);
            if (id < kRepeating)
                model.insert(id, due + period);
            ASSERT_NO_FATAL_FAILURE(model.check());
        }
    }
    ASSERT_NO_FATAL_FAILURE(model.drainDueBy(std::numeric_limits<int64_t>::max()));
    EXPECT_TRUE(model.queue().empty());
}

} // namespace
