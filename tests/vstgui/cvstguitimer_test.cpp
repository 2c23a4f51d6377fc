/*
 * Checks CVSTGUITimer on the manual clock. A RecordingTarget stamps each message with the manual
 * time at which it arrived, so tests can compare firing times exactly. The tests cover the
 * platform timer's interval, starting and stopping (and their return values), changing the fire
 * time while stopped or running, destruction, a null target, and firing in common modes.
 */
#include <ManualClockTest.h>

#include <cvstguitimer.h>

#include <cstring>
#include <memory>
#include <vector>

using VSTGUI::CBaseObject;
using VSTGUI::CMessageResult;
using VSTGUI::CVSTGUITimer;

namespace {

// Records every message with the manual time at which it arrived.
struct RecordingTarget : CBaseObject {
    struct Message {
        CBaseObject* sender;
        const char* message;
        CFTimeInterval at;
    };
    std::vector<Message> received;

    CMessageResult notify(CBaseObject* sender, const char* message) override {
        // The time is the manual clock's elapsed time, so the firing times below are the grid the
        // timer was given.
        received.push_back({sender, message, AUWrapManualClockElapsed()});
        return VSTGUI::kMessageNotified;
    }
};

const double k65ms = 0.0650000050663948;

class TimerTest : public ManualClockTest {
protected:
    RecordingTarget target;
};

} // namespace

TEST_F(TimerTest, MessageConstantPointsAtItsText) {
    EXPECT_STREQ(CVSTGUITimer::kMsgTimer, "timer fired");
}

TEST_F(TimerTest, FiresTimerMessageAtTheSinglePrecisionPeriod) {
    CVSTGUITimer timer(&target, 65);
    ASSERT_TRUE(timer.start());
    EXPECT_EQ(CFRunLoopTimerGetInterval(timer.getPlatformTimer()), k65ms);

    // 0.2 s holds firings at 0.065, 0.130 and 0.195, which is the three messages checked below.
    EXPECT_EQ(runFor(0.2), kCFRunLoopRunTimedOut);

    // The first firing is given in absolute time, a double whose resolution today is
    // about 0.1 us; the grid after it is kept exactly.
    ASSERT_EQ(target.received.size(), 3u);
    EXPECT_NEAR(target.received[0].at, k65ms, 2e-7);
    for (size_t i = 0; i < target.received.size(); ++i) {
        EXPECT_EQ(target.received[i].sender, &timer);
        EXPECT_EQ(target.received[i].message, CVSTGUITimer::kMsgTimer);
        if (i > 0)
            EXPECT_NEAR(target.received[i].at - target.received[i - 1].at, k65ms, 2e-9);
    }
}

TEST_F(TimerTest, StartTwiceKeepsOnePlatformTimer) {
    CVSTGUITimer timer(&target, 65);
    ASSERT_TRUE(timer.start());
    CFRunLoopTimerRef first = timer.getPlatformTimer();
    // Starting a running timer still answers true, and it keeps the same platform timer.
    EXPECT_TRUE(timer.start());
    EXPECT_EQ(timer.getPlatformTimer(), first);

    runFor(0.1);
    // With only one timer, 0.1 s holds a single firing, at 0.065.
    EXPECT_EQ(target.received.size(), 1u);
}

TEST_F(TimerTest, StopTakesTheTimerOffTheLoop) {
    CVSTGUITimer timer(&target, 65);
    // stop() answers true only when a running timer was taken off the loop.
    EXPECT_FALSE(timer.stop());
    ASSERT_TRUE(timer.start());
    EXPECT_TRUE(timer.stop());
    EXPECT_EQ(timer.getPlatformTimer(), nullptr);
    EXPECT_FALSE(timer.stop());
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_TRUE(target.received.empty());
}

TEST_F(TimerTest, NonPositiveFireTimeDoesNotStart) {
    for (int32_t fireTime : {0, -1, -65}) {
        CVSTGUITimer timer(&target, fireTime);
        EXPECT_FALSE(timer.start()) << fireTime;
        EXPECT_EQ(timer.getPlatformTimer(), nullptr) << fireTime;
    }
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
}

TEST_F(TimerTest, SetFireTimeWithTheCurrentValueChangesNothing) {
    CVSTGUITimer timer(&target, 65);
    ASSERT_TRUE(timer.start());
    CFRunLoopTimerRef platformTimer = timer.getPlatformTimer();
    // Setting the same value answers false and leaves the running timer as it was.
    EXPECT_FALSE(timer.setFireTime(65));
    EXPECT_EQ(timer.getPlatformTimer(), platformTimer);
}

TEST_F(TimerTest, SetFireTimeOnAStoppedTimerOnlyStoresIt) {
    CVSTGUITimer timer(&target, 65);
    EXPECT_TRUE(timer.setFireTime(100));
    EXPECT_EQ(timer.getFireTime(), 100);
    EXPECT_EQ(timer.getPlatformTimer(), nullptr);
}

TEST_F(TimerTest, SetFireTimeOnARunningTimerRestartsWithTheNewPeriod) {
    CVSTGUITimer timer(&target, 65);
    ASSERT_TRUE(timer.start());
    // The timer is started and then the fire time changes 30 ms later. The restarted timer's grid
    // begins at that moment, so it fires at 0.13 and 0.23, not on the old 65 ms grid.
    AUWrapManualClockAdvance(0.03);

    EXPECT_TRUE(timer.setFireTime(100));
    ASSERT_NE(timer.getPlatformTimer(), nullptr);
    EXPECT_EQ(CFRunLoopTimerGetInterval(timer.getPlatformTimer()),
              static_cast<double>(100.0f * 0.001f));

    runFor(0.25);
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_NEAR(target.received[0].at, 0.03 + 0.1, 1e-6);
    EXPECT_NEAR(target.received[1].at, 0.03 + 0.2, 1e-6);
}

TEST_F(TimerTest, SetFireTimeThatCannotRestartLeavesTheTimerStopped) {
    CVSTGUITimer timer(&target, 65);
    ASSERT_TRUE(timer.start());
    // The new value is stored even though a period of 0 cannot start, so the timer is left stopped
    // with fire time 0.
    EXPECT_FALSE(timer.setFireTime(0));
    EXPECT_EQ(timer.getFireTime(), 0);
    EXPECT_EQ(timer.getPlatformTimer(), nullptr);
}

TEST_F(TimerTest, DeletingARunningTimerTakesItOffTheLoop) {
    auto timer = std::make_unique<CVSTGUITimer>(&target, 65);
    ASSERT_TRUE(timer->start());
    // The destructor alone takes the running timer off the loop; no message arrives afterwards.
    timer.reset();
    runFor(1.0);
    EXPECT_TRUE(noTimerLeft());
    EXPECT_TRUE(target.received.empty());
}

TEST_F(TimerTest, FiringWithoutTargetDoesNothing) {
    CVSTGUITimer timer(nullptr, 10);
    ASSERT_TRUE(timer.start());
    // With a null target the firings have nowhere to go, and the run simply times out.
    EXPECT_EQ(runFor(0.05), kCFRunLoopRunTimedOut);
}

TEST_F(TimerTest, FiresInEveryCommonMode) {
    CFStringRef tracking = CFSTR("TimerTestTrackingMode");
    // Adding the mode to the common modes is what lets a timer scheduled for the common modes fire
    // while the loop runs in it.
    CFRunLoopAddCommonMode(CFRunLoopGetCurrent(), tracking);
    CVSTGUITimer timer(&target, 65);
    ASSERT_TRUE(timer.start());

    EXPECT_EQ(CFRunLoopRunInMode(tracking, 0.1, false), kCFRunLoopRunTimedOut);
    // One firing, at 0.065, falls within the 0.1 s run in the tracking mode.
    EXPECT_EQ(target.received.size(), 1u);
}
