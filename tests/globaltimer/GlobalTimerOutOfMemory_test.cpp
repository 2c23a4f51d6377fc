// An add that cannot grow the list. Its own program: it replaces operator new, and it
// needs the list fresh, so that it knows which add has to allocate.
#include <ManualClockTest.h>

#include <AUWrap/GlobalTimer.h>

#include <ReplacedAllocation.h>

namespace {

struct CountingInstance : PlugBase {
    void onGlobalTimer() override { ++ticks; }
    int ticks = 0;
};

using GlobalTimerOutOfMemoryTest = ManualClockTest;

} // namespace

TEST_F(GlobalTimerOutOfMemoryTest, FailedAddThrowsAndLeavesTheRegisteredTicking) {
    CountingInstance a, b, c;
    GlobalTimer_AddInstance(&a); // the list is now full: the next add must grow it
    runFor(0.005);               // a's first tick, at once
    ASSERT_EQ(a.ticks, 1);

    replaced_allocation::allocationsBeforeFailure = 0;
    EXPECT_THROW(GlobalTimer_AddInstance(&b), std::bad_alloc);

    // The failed add changed nothing: the timer keeps its 10 ms grid (ticks at 10 and 20 ms;
    // a timer made anew would have ticked at once) and b was never registered.
    runFor(0.020);
    EXPECT_EQ(a.ticks, 3);
    EXPECT_EQ(b.ticks, 0);

    GlobalTimer_AddInstance(&c);
    runFor(0.005);
    EXPECT_EQ(a.ticks, 4);
    EXPECT_EQ(b.ticks, 0);
    EXPECT_EQ(c.ticks, 1);

    GlobalTimer_RemoveInstance(&a);
    GlobalTimer_RemoveInstance(&c);
}
