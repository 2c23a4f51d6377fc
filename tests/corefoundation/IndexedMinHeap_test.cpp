#include <IndexedMinHeap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

/// An entry that records where the heap put it, like a timer's slot does.
struct Entry {
    int key;
    int id;
    std::vector<size_t>* positions;

    bool before(const Entry& other) const {
        return key != other.key ? key < other.key : id < other.id;
    }
    void placedAt(size_t index) const { (*positions)[static_cast<size_t>(id)] = index; }
};

// Random pushes, erases and key changes anywhere, checked after every step against an ordered set:
// the top must be the least entry and every recorded position must hold its entry.
TEST(IndexedMinHeapTest, KeepsOrderAndPositionsThroughChangesAnywhere) {
    constexpr int kIds = 300;
    std::vector<size_t> positions(kIds);
    std::set<std::pair<int, int>> expected;
    auwrap::cf::IndexedMinHeap<Entry> heap;
    std::mt19937 random(12345);

    for (int step = 0; step < 20'000; ++step) {
        const int id = static_cast<int>(random() % kIds);
        const auto present = std::find_if(expected.begin(), expected.end(),
                                          [id](const auto& item) { return item.second == id; });
        if (present == expected.end()) {
            // Few distinct keys, so ties are common.
            const int key = static_cast<int>(random() % 50);
            heap.push({key, id, &positions});
            expected.insert({key, id});
        } else if (random() % 2 == 0) {
            heap.erase(positions[static_cast<size_t>(id)]);
            expected.erase(present);
        } else {
            // A new key, which may belong above or below the old one.
            const int key = static_cast<int>(random() % 50);
            heap.replace(positions[static_cast<size_t>(id)], {key, id, &positions});
            expected.erase(present);
            expected.insert({key, id});
        }

        ASSERT_EQ(heap.size(), expected.size());
        if (expected.empty()) {
            ASSERT_TRUE(heap.empty());
            continue;
        }
        ASSERT_EQ(heap.top().key, expected.begin()->first);
        ASSERT_EQ(heap.top().id, expected.begin()->second);
        for (const auto& [key, presentId] : expected)
            ASSERT_EQ(heap.at(positions[static_cast<size_t>(presentId)]).id, presentId);
    }
}

} // namespace
