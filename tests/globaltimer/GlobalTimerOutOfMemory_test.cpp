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

TEST_F(GlobalTimerOutOfMemoryTest, FailedAddThrowsAndLeavesTheModuleConsistent) {
    CountingInstance a, b, c;
    GlobalTimer_AddInstance(&a); // the list now holds exactly one entry's worth

    replaced_allocation::allocationsBeforeFailure = 0;
    EXPECT_THROW(GlobalTimer_AddInstance(&b), std::bad_alloc);

    // The timer was taken down before the append failed; none exists until the next
    // registration change, which then ticks everything that is registered.
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_EQ(a.ticks, 0);

    GlobalTimer_AddInstance(&c);
    runFor(0.005);
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(b.ticks, 0);
    EXPECT_EQ(c.ticks, 1);

    GlobalTimer_RemoveInstance(&a);
    GlobalTimer_RemoveInstance(&c);
}
