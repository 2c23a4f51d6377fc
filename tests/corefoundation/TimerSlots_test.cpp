// A timer's slots: the modes it is in, with room reserved ahead so that adds cannot fail.
#include <TimerSlots.h>

#include <gtest/gtest.h>

namespace {

using auwrap::cf::RunLoopMode;
using auwrap::cf::TimerSlot;
using auwrap::cf::TimerSlots;

RunLoopMode* FakeMode(uintptr_t n) {
    // Slots only compare mode pointers; they never follow them.
    return reinterpret_cast<RunLoopMode*>(n * 64);
}

TEST(TimerSlotsTest, InlineAndOverflowSlotsComeAndGoInAnyOrder) {
    TimerSlots slots;
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(slots.any(), nullptr); // a timer in no mode

    slots.reserve(5);
    TimerSlot* added[5];
    for (uintptr_t i = 0; i < 5; ++i)
        added[i] = &slots.add(FakeMode(i + 1), nullptr);
    for (uintptr_t i = 0; i < 5; ++i)
        EXPECT_EQ(slots.find(FakeMode(i + 1)), added[i]);

    // Taking out an inline slot and an overflow one moves none of the others: queues link
    // them in place.
    slots.remove(*added[0]);
    slots.remove(*added[3]);
    EXPECT_EQ(slots.find(FakeMode(1)), nullptr);
    EXPECT_EQ(slots.find(FakeMode(4)), nullptr);
    for (const uintptr_t i : {1u, 2u, 4u})
        EXPECT_EQ(slots.find(FakeMode(i + 1)), added[i]);

    int visited = 0;
    slots.forEach([&](TimerSlot&) { ++visited; });
    EXPECT_EQ(visited, 3);

    while (TimerSlot* slot = slots.any())
        slots.remove(*slot);
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(slots.any(), nullptr);
}

} // namespace
