// A binary min-heap that tells each entry where it sits, so that an entry can leave from
// anywhere in O(log n), not only from the top. Internal.
//
// Entry needs `bool before(const Entry&) const`, a strict order, and
// `void placedAt(size_t index) const`, called with its new index every time it moves.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace auwrap::cf {

template <typename Entry> class IndexedMinHeap {
public:
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    /// The least entry. The heap must not be empty.
    const Entry& top() const { return entries_.front(); }
    const Entry& at(size_t index) const { return entries_[index]; }

    /// Makes room for `count` entries, so that pushes up to that size cannot fail. Grows
    /// geometrically: room made one entry at a time must not copy the heap each time.
    void reserve(size_t count) {
        if (count > entries_.capacity())
            entries_.reserve(count > 2 * entries_.capacity() ? count : 2 * entries_.capacity());
    }

    void push(const Entry& entry) {
        entries_.push_back(entry);
        siftUp(entries_.size() - 1);
    }

    /// Removes the entry at `index`. The storage is kept, so a heap that shrinks and grows
    /// again within its largest size does not allocate.
    void erase(size_t index) {
        const size_t last = entries_.size() - 1;
        if (index != last) {
            Entry moved = std::move(entries_[last]);
            entries_.pop_back();
            replace(index, std::move(moved));
        } else {
            entries_.pop_back();
        }
    }

    /// Puts `entry` in the place of the one at `index`: one sift instead of an erase and a
    /// push.
    void replace(size_t index, Entry entry) {
        entries_[index] = std::move(entry);
        // The new entry may belong above or below its place.
        if (index > 0 && entries_[index].before(entries_[(index - 1) / 2]))
            siftUp(index);
        else
            siftDown(index);
    }

private:
    // Both sifts carry the moving entry in hand and shift the others into the hole, telling
    // each where it went: one write per level instead of a swap.
    void siftUp(size_t index) {
        Entry moving = std::move(entries_[index]);
        while (index > 0) {
            const size_t parent = (index - 1) / 2;
            if (!moving.before(entries_[parent]))
                break;
            place(index, std::move(entries_[parent]));
            index = parent;
        }
        place(index, std::move(moving));
        assert(inOrderAt(index));
    }

    void siftDown(size_t index) {
        const size_t count = entries_.size();
        Entry moving = std::move(entries_[index]);
        for (;;) {
            size_t child = 2 * index + 1;
            if (child >= count)
                break;
            if (child + 1 < count && entries_[child + 1].before(entries_[child]))
                ++child;
            if (!entries_[child].before(moving))
                break;
            place(index, std::move(entries_[child]));
            index = child;
        }
        place(index, std::move(moving));
        assert(inOrderAt(index));
    }

    /// The heap order holds around `index`: the entry is not before its parent, and neither
    /// child is before it. Checked wherever an entry comes to rest.
    bool inOrderAt(size_t index) const {
        const size_t count = entries_.size();
        if (index > 0 && entries_[index].before(entries_[(index - 1) / 2]))
            return false;
        for (size_t child = 2 * index + 1; child < count && child <= 2 * index + 2; ++child)
            if (entries_[child].before(entries_[index]))
                return false;
        return true;
    }

    void place(size_t index, Entry&& entry) {
        entries_[index] = std::move(entry);
        entries_[index].placedAt(index);
    }

    std::vector<Entry> entries_;
};

} // namespace auwrap::cf
