// Modes, the common modes, and how a run ends.
#include "RunLoopFixture.h"

#include <gtest/gtest.h>

namespace {

using RunLoopModesTest = RunLoopTest;

TEST_F(RunLoopModesTest, TimerInOneModeFiresOnlyWhenThatModeRuns) {
    CFStringRef modal = CFSTR("Modal");
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, modal);
    EXPECT_EQ(runFor(5.0), kCFRunLoopRunFinished); // the default mode has nothing
    EXPECT_EQ(probe.firings, 0);
    EXPECT_EQ(CFRunLoopRunInMode(modal, 5.0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.firings, 5);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, modal));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopCommonModes));
}

TEST_F(RunLoopModesTest, TimerMayBeInManyModesAtOnce) {
    CFStringRef modes[] = {kCFRunLoopDefaultMode, CFSTR("A"), CFSTR("B"), CFSTR("C"), CFSTR("D")};
    TimerProbe& probe = timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 1.0);
    for (CFStringRef mode : modes)
        CFRunLoopAddTimer(loop, probe.timer, mode);
    for (CFStringRef mode : modes) {
        EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, mode));
        EXPECT_EQ(CFRunLoopRunInMode(mode, 1.0, true), kCFRunLoopRunHandledSource);
    }
    EXPECT_EQ(probe.firings, 5);

    CFRunLoopRemoveTimer(loop, probe.timer, CFSTR("A"));
    CFRunLoopRemoveTimer(loop, probe.timer, CFSTR("C"));
    for (CFStringRef mode : modes) {
        const bool kept = !CFEqual(mode, CFSTR("A")) && !CFEqual(mode, CFSTR("C"));
        EXPECT_EQ(CFRunLoopContainsTimer(loop, probe.timer, mode), kept);
        EXPECT_EQ(CFRunLoopRunInMode(mode, 1.0, true),
                  kept ? kCFRunLoopRunHandledSource : kCFRunLoopRunFinished);
    }
    EXPECT_EQ(probe.firings, 8);
    EXPECT_EQ(CFGetRetainCount(probe.timer), 2);
}

TEST_F(RunLoopModesTest, ModesAreNamedByContentsNotByIdentity) {
    CFStringRef name =
        CFStringCreateWithCString(kCFAllocatorDefault, "Tracking", kCFStringEncodingUTF8);
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, name);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, CFSTR("Tracking")));
    CFRelease(name); // the loop keeps its own reference to the name
    EXPECT_EQ(CFRunLoopRunInMode(CFSTR("Tracking"), 2.0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(probe.firings, 1);
}

TEST_F(RunLoopModesTest, CommonTimerFiresInEveryCommonModeIncludingOnesAddedLater) {
    CFStringRef tracking = CFSTR("Tracking");
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, kCFRunLoopCommonModes);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopCommonModes));
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, tracking));
    EXPECT_EQ(CFRunLoopRunInMode(tracking, 2.0, true), kCFRunLoopRunFinished);

    CFRunLoopAddCommonMode(loop, tracking);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, tracking));
    EXPECT_EQ(CFRunLoopRunInMode(tracking, 2.0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 2.0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(probe.firings, 2);

    // Taking it out of the common modes takes it out of each of them.
    CFRunLoopRemoveTimer(loop, probe.timer, kCFRunLoopCommonModes);
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, tracking));
    EXPECT_EQ(CFGetRetainCount(probe.timer), 1);
    EXPECT_EQ(CFRunLoopRunInMode(tracking, 2.0, true), kCFRunLoopRunFinished);
}

TEST_F(RunLoopModesTest, InvalidateTakesTheTimerOutOfEveryMode) {
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, kCFRunLoopCommonModes);
    CFRunLoopAddTimer(loop, probe.timer, CFSTR("Other"));
    CFRunLoopTimerInvalidate(probe.timer);
    EXPECT_FALSE(CFRunLoopTimerIsValid(probe.timer));
    for (CFStringRef mode : {kCFRunLoopCommonModes, kCFRunLoopDefaultMode, CFSTR("Other")}) {
        EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, mode));
        EXPECT_EQ(CFRunLoopRunInMode(mode, 2.0, false), kCFRunLoopRunFinished);
    }
    EXPECT_EQ(probe.firings, 0);
}

TEST_F(RunLoopModesTest, EachRunResult) {
    struct Case {
        const char* what;
        std::function<void(TimerHarness&)> setUp;
        CFRunLoopMode mode;
        double seconds;
        bool returnAfterSourceHandled;
        CFRunLoopRunResult expected;
        double expectedElapsed;
    };
    const auto stop = [](CFRunLoopTimerRef) { CFRunLoopStop(CFRunLoopGetCurrent()); };
    const Case cases[] = {
        {"mode never used", [](TimerHarness&) {}, CFSTR("Unknown"), 1.0, false,
         kCFRunLoopRunFinished, 0},
        {"mode with nothing in it", [](TimerHarness&) {}, kCFRunLoopDefaultMode, 1.0, false,
         kCFRunLoopRunFinished, 0},
        {"the common modes are no mode to run",
         [](TimerHarness& t) { t.schedule(0.5, 1.0, {}, kCFRunLoopCommonModes); },
         kCFRunLoopCommonModes, 1.0, false, kCFRunLoopRunFinished, 0},
        {"timer after the deadline", [](TimerHarness& t) { t.schedule(10.0, 0); },
         kCFRunLoopDefaultMode, 1.0, false, kCFRunLoopRunTimedOut, 1.0},
        {"no time at all, nothing due", [](TimerHarness& t) { t.schedule(10.0, 0); },
         kCFRunLoopDefaultMode, 0, false, kCFRunLoopRunTimedOut, 0},
        {"no time at all, one due", [](TimerHarness& t) { t.schedule(0, 1.0); },
         kCFRunLoopDefaultMode, 0, true, kCFRunLoopRunHandledSource, 0},
        {"return after a firing", [](TimerHarness& t) { t.schedule(0.5, 1.0); },
         kCFRunLoopDefaultMode, 2.0, true, kCFRunLoopRunHandledSource, 0.5},
        {"keep running after firings", [](TimerHarness& t) { t.schedule(0.5, 1.0); },
         kCFRunLoopDefaultMode, 2.0, false, kCFRunLoopRunTimedOut, 2.0},
        {"last timer gone", [](TimerHarness& t) { t.schedule(0.5, 0); }, kCFRunLoopDefaultMode, 2.0,
         false, kCFRunLoopRunFinished, 0.5},
        {"callout stops the loop", [&](TimerHarness& t) { t.schedule(0.5, 1.0, stop); },
         kCFRunLoopDefaultMode, 2.0, false, kCFRunLoopRunStopped, 0.5},
        {"a stop while not running is forgotten",
         [](TimerHarness& t) {
             t.schedule(10.0, 0);
             CFRunLoopStop(CFRunLoopGetCurrent());
         },
         kCFRunLoopDefaultMode, 1.0, false, kCFRunLoopRunTimedOut, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double start = elapsed();
        c.setUp(timers);
        EXPECT_EQ(CFRunLoopRunInMode(c.mode, c.seconds, c.returnAfterSourceHandled), c.expected);
        EXPECT_NEAR(elapsed() - start, c.expectedElapsed, kTimeTolerance);
        timers.clear();
    }
}

TEST_F(RunLoopModesTest, RunEndsOnlyWhenStoppedOrEmpty) {
    int firings = 0;
    timers.schedule(1.0, 1.0, [&firings](CFRunLoopTimerRef timer) {
        if (++firings == 3)
            CFRunLoopStop(CFRunLoopGetCurrent());
        (void)timer;
    });
    CFRunLoopRun();
    EXPECT_EQ(firings, 3);
    EXPECT_NEAR(elapsed(), 3.0, kTimeTolerance);

    timers.clear();
    timers.schedule(1.0, 0);
    CFRunLoopRun(); // returns once the one-shot timer is gone
    EXPECT_NEAR(elapsed(), 4.0, kTimeTolerance);
}

// A stop ends the innermost run in progress when it is made, and no other.
TEST_F(RunLoopModesTest, StopEndsTheInnermostRun) {
    CFStringRef nested = CFSTR("Nested");
    CFRunLoopRunResult nestedResult = 0;

    // Stopped from inside the nested run: the nested run ends, the outer one goes on.
    timers.schedule(
        0.5, 0, [](CFRunLoopTimerRef) { CFRunLoopStop(CFRunLoopGetCurrent()); }, nested);
    timers.schedule(1.0, 5.0, [&](CFRunLoopTimerRef) {
        nestedResult = CFRunLoopRunInMode(nested, 5.0, false);
    });
    EXPECT_EQ(runFor(2.0), kCFRunLoopRunTimedOut);
    EXPECT_EQ(nestedResult, kCFRunLoopRunStopped);

    // Stopped by the outer callout before it runs a nested loop: the stop is the outer run's.
    timers.clear();
    timers.schedule(0.5, 0, {}, nested);
    timers.schedule(1.0, 1.0, [&](CFRunLoopTimerRef) {
        CFRunLoopStop(CFRunLoopGetCurrent());
        nestedResult = CFRunLoopRunInMode(nested, 5.0, false);
    });
    EXPECT_EQ(runFor(10.0), kCFRunLoopRunStopped);
    EXPECT_EQ(nestedResult, kCFRunLoopRunFinished); // its one-shot fired and it emptied
}

} // namespace
