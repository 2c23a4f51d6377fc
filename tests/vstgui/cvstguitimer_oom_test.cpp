// start() when memory runs out: it answers true only for a timer the run loop has, and a
// failure leaves no timer behind, whichever allocation fails. Its own program: it replaces
// operator new to fail one allocation after another.
#include <ManualClockTest.h>

#include <cvstguitimer.h>

#include <ReplacedAllocation.h>

namespace {

using TimerOutOfMemoryTest = ManualClockTest;

TEST_F(TimerOutOfMemoryTest, StartIsTrueOnlyForATimerOnTheLoop) {
    VSTGUI::CBaseObject target;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    // Far more allocations than a start makes: the last rounds fail none of them.
    for (int failing = 0; failing < 64; ++failing) {
        SCOPED_TRACE(failing);
        VSTGUI::CVSTGUITimer timer(&target, 65);
        bool started = false;
        replaced_allocation::allocationsBeforeFailure = failing;
        try {
            started = timer.start();
        } catch (const std::bad_alloc&) {
        }
        replaced_allocation::allocationsBeforeFailure = -1;
        if (started) {
            ASSERT_NE(timer.getPlatformTimer(), nullptr);
            EXPECT_TRUE(
                CFRunLoopContainsTimer(loop, timer.getPlatformTimer(), kCFRunLoopDefaultMode));
        } else {
            EXPECT_EQ(timer.getPlatformTimer(), nullptr);
            EXPECT_TRUE(noTimerLeft());
        }
    }
    EXPECT_TRUE(noTimerLeft());
}

} // namespace
