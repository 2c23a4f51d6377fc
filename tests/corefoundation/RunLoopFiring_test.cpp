// When timers fire: order, grid, one-shots, and what callouts may do to the loop.
#include "RunLoopFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using RunLoopFiringTest = RunLoopTest;

TEST_F(RunLoopFiringTest, FiresEachTimerAtItsDateEarliestFirstTiesInAddOrder) {
    std::vector<std::pair<std::string, double>> fired;
    const auto record = [&](const char* name) {
        return [&fired, name](CFRunLoopTimerRef) { fired.emplace_back(name, elapsed()); };
    };
    timers.schedule(3.0, 0, record("late"));
    timers.schedule(1.0, 0, record("early"));
    timers.schedule(2.0, 0, record("tie added first"));
    timers.schedule(2.0, 0, record("tie added second"));

    EXPECT_EQ(runFor(10.0), kCFRunLoopRunTimedOut);
    EXPECT_TRUE(noTimerLeft());

    const std::vector<std::pair<std::string, double>> expected = {
        {"early", 1.0}, {"tie added first", 2.0}, {"tie added second", 2.0}, {"late", 3.0}};
    ASSERT_EQ(fired.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fired[i].first, expected[i].first);
        EXPECT_NEAR(fired[i].second, expected[i].second, kTimeTolerance);
    }
}

TEST_F(RunLoopFiringTest, OnePassAfterAStallFiresEverythingDueInDateOrder) {
    std::vector<std::string> fired;
    const auto record = [&](const char* name) {
        return [&fired, name](CFRunLoopTimerRef) { fired.emplace_back(name); };
    };
    timers.schedule(3.0, 0, record("third"));
    timers.schedule(1.0, 0, record("first"));
    timers.schedule(2.0, 0, record("second"));
    timers.schedule(9.0, 0, record("not yet due"));

    AUWrapManualClockAdvance(5.0);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(RunLoopFiringTest, RepeatingTimerSkipsMissedPointsAndStaysOnItsGrid) {
    constexpr double kInterval = 0.25;
    std::vector<double> times;
    TimerProbe& probe = timers.schedule(1.0, kInterval, recordTimes(times));
    const CFAbsoluteTime first = CFRunLoopTimerGetNextFireDate(probe.timer);

    runFor(1.0);
    ASSERT_EQ(times.size(), 1u);

    // The loop falls 10.5 intervals behind: one firing, then back on the grid.
    AUWrapManualClockAdvance(10.5 * kInterval);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(probe.timer) - first, 11 * kInterval, kTimeTolerance);

    runFor(3 * kInterval);
    ASSERT_EQ(times.size(), 5u);
    for (size_t i = 2; i < 5; ++i)
        EXPECT_NEAR(times[i] - times[0], static_cast<double>(9 + i) * kInterval, kTimeTolerance);
}

TEST_F(RunLoopFiringTest, GridPointsDoNotDriftOverManyFirings) {
    // A third of a second is no whole number of nanoseconds: stepping from one firing to
    // the next would gain a fraction of a nanosecond per firing.
    constexpr double kInterval = 1.0 / 3.0;
    std::vector<double> times;
    timers.schedule(kInterval, kInterval, recordTimes(times));
    runFor(1000.0 + 1e-3); // each point is rounded up to the next nanosecond

    ASSERT_EQ(times.size(), 3000u);
    EXPECT_NEAR(times.back() - times.front(), 2999 * kInterval, 1e-8);
}

TEST_F(RunLoopFiringTest, CalloutSlowerThanTheIntervalCausesNoBurst) {
    std::vector<double> times;
    timers.schedule(1.0, 1.0, [&times](CFRunLoopTimerRef) {
        times.push_back(elapsed());
        if (times.size() == 1)
            AUWrapManualClockAdvance(2.5); // the callout takes 2.5 intervals
    });
    runFor(5.0);
    const std::vector<double> expected = {1.0, 4.0, 5.0};
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], kTimeTolerance);
}

TEST_F(RunLoopFiringTest, OneShotTimerFiresOnceThenTheLoopLetsGoOfIt) {
    // Any interval that is not above zero makes a one-shot timer, and reads back as 0.
    for (const double interval : {0.0, -1.0}) {
        SCOPED_TRACE(interval);
        std::vector<double> times;
        const double start = elapsed();
        TimerProbe& probe = timers.schedule(1.0, interval, recordTimes(times));
        EXPECT_FALSE(CFRunLoopTimerDoesRepeat(probe.timer));
        EXPECT_EQ(CFRunLoopTimerGetInterval(probe.timer), 0.0);
        EXPECT_EQ(CFGetRetainCount(probe.timer), 2);

        runFor(5.0);
        ASSERT_EQ(times.size(), 1u);
        EXPECT_NEAR(times[0] - start, 1.0, kTimeTolerance);
        EXPECT_FALSE(CFRunLoopTimerIsValid(probe.timer));
        EXPECT_EQ(CFRunLoopTimerGetNextFireDate(probe.timer), 0.0);
        EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopDefaultMode));
        EXPECT_EQ(CFGetRetainCount(probe.timer), 1);
        EXPECT_TRUE(noTimerLeft());
    }
}

TEST(RunLoopTimerDeathTest, NaNIntervalStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CFRunLoopTimerCreate(kCFAllocatorDefault, 0, NAN, 0, 0, nullptr, nullptr),
                 "interval is NaN");
}

TEST_F(RunLoopFiringTest, LoopHoldsOneReferenceWhileTheTimerIsInAnyMode) {
    TimerProbe& probe = timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 1.0);
    CFRunLoopTimerRef timer = probe.timer;
    CFStringRef other = CFSTR("Other");
    EXPECT_EQ(CFGetRetainCount(timer), 1);
    CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
    EXPECT_EQ(CFGetRetainCount(timer), 2);
    CFRunLoopAddTimer(loop, timer, other);
    CFRunLoopAddTimer(loop, timer, kCFRunLoopCommonModes);
    EXPECT_EQ(CFGetRetainCount(timer), 2);
    CFRunLoopRemoveTimer(loop, timer, kCFRunLoopDefaultMode);
    CFRunLoopRemoveTimer(loop, timer, other);
    EXPECT_EQ(CFGetRetainCount(timer), 2); // still in the common modes
    CFRunLoopRemoveTimer(loop, timer, kCFRunLoopCommonModes);
    EXPECT_EQ(CFGetRetainCount(timer), 1);

    CFRunLoopAddTimer(loop, timer, other);
    CFRunLoopTimerInvalidate(timer);
    EXPECT_EQ(CFGetRetainCount(timer), 1);
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, timer, other));
    // An invalid timer cannot be scheduled again.
    CFRunLoopAddTimer(loop, timer, other);
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, timer, other));
    EXPECT_EQ(CFGetRetainCount(timer), 1);
}

// The count read in a callout shows the firing's hold on its timer, in the loop and after
// the callout took it out.
TEST_F(RunLoopFiringTest, ACalloutSeesItsTimerRetainedForItsLength) {
    TimerProbe& self = timers.schedule(1.0, 1.0);
    std::vector<CFIndex> seen;
    self.onFire = [&](CFRunLoopTimerRef timer) {
        if (self.firings != 1)
            return;
        seen.push_back(CFGetRetainCount(timer));
        CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
        seen.push_back(CFGetRetainCount(timer));
    };
    runFor(1.5);
    // The maker's, the loop's and the firing's; then the maker's and the firing's.
    EXPECT_EQ(seen, (std::vector<CFIndex>{3, 2}));
    EXPECT_EQ(CFGetRetainCount(self.timer), 1);
}

// Two repeating timers due together, "self" added first, so it fires first; on its first
// firing it does something to itself or to "other". Each is due at 1, 2 and 3 seconds.
TEST_F(RunLoopFiringTest, CalloutMayInvalidateRemoveOrReleaseAnyTimer) {
    struct Case {
        const char* what;
        std::function<void(TimerHarness&, TimerProbe& self, TimerProbe& other)> act;
        int selfFirings;
        int otherFirings;
        /// Its info released: invalidated, or freed while valid.
        bool selfInfoReleased;
        bool otherInfoReleased;
    };
    const auto invalidate = [](TimerProbe& probe) { CFRunLoopTimerInvalidate(probe.timer); };
    const auto remove = [](TimerProbe& probe) {
        CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), probe.timer, kCFRunLoopDefaultMode);
    };
    const auto release = [](TimerHarness& harness, TimerProbe& probe) {
        CFRelease(harness.disown(probe));
    };
    const Case cases[] = {
        {"invalidates itself", [&](auto&, auto& self, auto&) { invalidate(self); }, 1, 3, true,
         false},
        {"invalidates the other", [&](auto&, auto&, auto& other) { invalidate(other); }, 3, 0,
         false, true},
        {"removes itself", [&](auto&, auto& self, auto&) { remove(self); }, 1, 3, false, false},
        {"removes the other", [&](auto&, auto&, auto& other) { remove(other); }, 3, 0, false,
         false},
        {"invalidates and releases itself",
         [&](auto& harness, auto& self, auto&) {
             invalidate(self);
             release(harness, self);
         },
         1, 3, true, false},
        {"invalidates and releases the other",
         [&](auto& harness, auto&, auto& other) {
             invalidate(other);
             release(harness, other);
         },
         3, 0, false, true},
        {"releases itself but stays scheduled",
         [&](auto& harness, auto& self, auto&) { release(harness, self); }, 3, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimerProbe* other = nullptr;
        TimerProbe& self = timers.schedule(1.0, 1.0);
        other = &timers.schedule(1.0, 1.0);
        self.onFire = [&](CFRunLoopTimerRef) {
            if (self.firings == 1)
                c.act(timers, self, *other);
        };
        EXPECT_EQ(runFor(3.5), kCFRunLoopRunTimedOut);
        EXPECT_EQ(self.firings, c.selfFirings);
        EXPECT_EQ(other->firings, c.otherFirings);
        EXPECT_EQ(self.infoReleased, c.selfInfoReleased);
        EXPECT_EQ(other->infoReleased, c.otherInfoReleased);
        // A timer released while still scheduled is the loop's alone; let it go.
        if (!self.owned && !self.infoReleased)
            CFRunLoopTimerInvalidate(self.timer);
        EXPECT_TRUE(self.infoReleased || self.owned);
        timers.clear();
    }
}

TEST_F(RunLoopFiringTest, TimerTakenOutByItsOwnCalloutLivesAndKeepsItsInfoUntilItReturns) {
    // Taking a timer out of its loop during its callout hands the loop's reference to the
    // callout: whatever else the callout does to the timer, it stays usable until the callout
    // returns, its info is released once and not before, and no reference is lost or kept.
    struct Case {
        const char* what;
        double interval;
        std::function<void(TimerHarness&, TimerProbe&)> act;
        /// Put back, it fires on; taken out, never again.
        bool firesOn;
        bool infoReleased;
        /// References left after the run; -1 when the callout released the last one.
        CFIndex references;
    };
    const auto remove = [](TimerProbe& probe) {
        CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), probe.timer, kCFRunLoopDefaultMode);
    };
    const Case cases[] = {
        {"removes itself, then invalidates itself", 1.0,
         [&](TimerHarness&, TimerProbe& self) {
             remove(self);
             CFRunLoopTimerInvalidate(self.timer);
         },
         false, true, 1},
        {"removes, invalidates and releases itself, then reads its context", 1.0,
         [&](TimerHarness& harness, TimerProbe& self) {
             remove(self);
             CFRunLoopTimerInvalidate(self.timer);
             CFRelease(harness.disown(self));
             CFRunLoopTimerContext seen{};
             CFRunLoopTimerGetContext(self.timer, &seen);
             EXPECT_EQ(seen.info, &self);
             EXPECT_FALSE(CFRunLoopTimerIsValid(self.timer));
         },
         false, true, -1},
        {"removes itself and adds itself back", 1.0,
         [&](TimerHarness&, TimerProbe& self) {
             remove(self);
             CFRunLoopAddTimer(CFRunLoopGetCurrent(), self.timer, kCFRunLoopDefaultMode);
         },
         true, false, 2},
        {"one-shot that removes itself", 0.0,
         [&](TimerHarness&, TimerProbe& self) { remove(self); }, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimerProbe& self = timers.schedule(1.0, c.interval);
        self.onFire = [&](CFRunLoopTimerRef) {
            if (self.firings != 1)
                return;
            c.act(timers, self);
            EXPECT_FALSE(self.infoReleased);
        };
        EXPECT_EQ(runFor(3.5), kCFRunLoopRunTimedOut);
        if (c.firesOn)
            EXPECT_GE(self.firings, 3);
        else
            EXPECT_EQ(self.firings, 1);
        EXPECT_EQ(self.infoReleased, c.infoReleased);
        if (c.references >= 0)
            EXPECT_EQ(CFGetRetainCount(self.timer), c.references);
        timers.clear();
    }
}

TEST_F(RunLoopFiringTest, TimersScheduledByACalloutWaitForTheNextPass) {
    // Each callout schedules another timer due at once, and one dated in the past: a pass
    // that fired what was scheduled during it would never end on the frozen manual clock.
    int chained = 0;
    int pastDated = 0;
    std::function<void(CFRunLoopTimerRef)> chain = [&](CFRunLoopTimerRef) {
        ++chained;
        timers.schedule(0, 0, chain);
        timers.schedule(-5.0, 0, [&pastDated](CFRunLoopTimerRef) { ++pastDated; });
    };
    timers.schedule(0, 0, chain);

    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(pastDated, 0);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(chained, 2);
    EXPECT_EQ(pastDated, 1);
    EXPECT_EQ(elapsed(), 0.0);
}

TEST_F(RunLoopFiringTest, NestedRunInAnotherModeDoesNotFireTheRunningTimer) {
    CFStringRef nested = CFSTR("Nested");
    CFRunLoopAddCommonMode(loop, nested);
    TimerProbe& inner = timers.schedule(0.5, 0.5, {}, nested);
    int outerFiringsWhileNested = 0;
    bool nestedRunning = false;
    CFRunLoopRunResult nestedResult = 0;
    TimerProbe& outer = timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 1.0);
    outer.onFire = [&](CFRunLoopTimerRef) {
        if (nestedRunning) {
            ++outerFiringsWhileNested;
        } else if (outer.firings == 1) {
            nestedRunning = true;
            nestedResult = CFRunLoopRunInMode(nested, 3.0, false);
            nestedRunning = false;
        }
    };
    // Common: in the default mode and in the nested one.
    CFRunLoopAddTimer(loop, outer.timer, kCFRunLoopCommonModes);

    EXPECT_EQ(runFor(1.0), kCFRunLoopRunTimedOut);
    EXPECT_EQ(nestedResult, kCFRunLoopRunTimedOut);
    EXPECT_EQ(outerFiringsWhileNested, 0);
    // Inner: overdue at 1.0 (fires once), then 1.5, 2.0, ... 4.0.
    EXPECT_EQ(inner.firings, 7);
    // Outer resumes on its grid after the nested run: 5.0.
    EXPECT_NEAR(elapsed(), 4.0, kTimeTolerance);
    runFor(1.0);
    EXPECT_EQ(outer.firings, 2);
}

TEST_F(RunLoopFiringTest, NestedRunInTheSameModeDoesNotFireTheRunningTimer) {
    CFRunLoopRunResult nestedResult = 0;
    TimerProbe& probe = timers.schedule(1.0, 0.5);
    probe.onFire = [&](CFRunLoopTimerRef) {
        if (probe.firings == 1)
            nestedResult = runFor(2.0);
    };
    EXPECT_EQ(runFor(1.0), kCFRunLoopRunTimedOut);
    // The mode held only the running timer: the nested run waited out its time.
    EXPECT_EQ(nestedResult, kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.firings, 1);
    EXPECT_NEAR(elapsed(), 3.0, kTimeTolerance);
}

TEST_F(RunLoopFiringTest, SetNextFireDateMovesTheGrid) {
    struct Case {
        const char* what;
        double firstDelay;
        double interval;
        /// Called once on the timer before the run (with firings 0) and in each callout.
        std::function<void(CFRunLoopTimerRef, int firings)> adjust;
        std::vector<double> expectedTimes;
    };
    const auto moveTo = [](CFRunLoopTimerRef timer, double delay) {
        CFRunLoopTimerSetNextFireDate(timer, CFAbsoluteTimeGetCurrent() + delay);
    };
    const Case cases[] = {
        {"scheduled timer moved earlier",
         10.0,
         1.0,
         [&](CFRunLoopTimerRef timer, int firings) {
             if (firings == 0)
                 moveTo(timer, 2.0);
         },
         {2.0, 3.0, 4.0, 5.0, 6.0}},
        {"own callout moves it later: the new date wins over the grid",
         1.0,
         1.0,
         [&](CFRunLoopTimerRef timer, int firings) {
             if (firings == 1)
                 moveTo(timer, 3.5);
         },
         {1.0, 4.5, 5.5}},
        {"one-shot re-dated by its own callout is still done",
         1.0,
         0,
         [&](CFRunLoopTimerRef timer, int firings) {
             if (firings == 1)
                 moveTo(timer, 2.0);
         },
         {1.0}},
        {"date already past: fires at once, grid from then",
         3.0,
         2.0,
         [&](CFRunLoopTimerRef timer, int firings) {
             if (firings == 0)
                 moveTo(timer, -0.5);
         },
         {0.0, 2.0, 4.0, 6.0}},
        {"own callout re-dates it into the past: grid from the callout",
         1.0,
         2.0,
         [&](CFRunLoopTimerRef timer, int firings) {
             if (firings == 1) {
                 AUWrapManualClockAdvance(0.25);
                 moveTo(timer, -10.0);
             }
         },
         {1.0, 1.25, 3.25, 5.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double start = elapsed();
        std::vector<double> times;
        TimerProbe& probe = timers.schedule(c.firstDelay, c.interval);
        probe.onFire = [&](CFRunLoopTimerRef timer) {
            times.push_back(elapsed() - start);
            c.adjust(timer, probe.firings);
        };
        c.adjust(probe.timer, 0);
        runFor(6.0);
        ASSERT_EQ(times.size(), c.expectedTimes.size());
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.expectedTimes[i], kTimeTolerance);
        timers.clear();
    }
}

TEST_F(RunLoopFiringTest, FireDateSetBeforeSchedulingIsUsedWhenAdded) {
    std::vector<double> times;
    TimerProbe& probe = timers.make(CFAbsoluteTimeGetCurrent() + 10.0, 0, recordTimes(times));
    const CFAbsoluteTime moved = CFAbsoluteTimeGetCurrent() + 2.0;
    CFRunLoopTimerSetNextFireDate(probe.timer, moved);
    EXPECT_EQ(CFRunLoopTimerGetNextFireDate(probe.timer), moved);
    CFRunLoopAddTimer(loop, probe.timer, kCFRunLoopDefaultMode);
    runFor(5.0);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 2.0, kTimeTolerance);
}

// A repeating timer whose first date has passed when it is scheduled does not lay its grid
// in the past: it fires at once and every interval from then.
TEST_F(RunLoopFiringTest, RepeatingTimerScheduledLateTakesItsGridFromThatMoment) {
    std::vector<double> times;
    TimerProbe& probe = timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 2.0, recordTimes(times));
    AUWrapManualClockAdvance(1.5);
    CFRunLoopAddTimer(loop, probe.timer, kCFRunLoopDefaultMode);
    EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(probe.timer), CFAbsoluteTimeGetCurrent(),
                kTimeTolerance);
    runFor(4.5);
    const std::vector<double> expected = {1.5, 3.5, 5.5};
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], kTimeTolerance);
}

// A tolerance lets a timer fire late to share a wake-up with a later one, never early, and
// never later than it allows; alone it fires on time.
TEST_F(RunLoopFiringTest, ToleranceLetsATimerWaitToShareAWakeUp) {
    struct Timer {
        const char* name;
        double delay;
        double tolerance;
        double expectedFiring;
    };
    struct Case {
        const char* what;
        std::vector<Timer> timers;
    };
    const Case cases[] = {
        {"waits for a later timer within its tolerance",
         {{"tolerant", 1.0, 0.5, 1.3}, {"later", 1.3, 0, 1.3}}},
        {"alone it fires on time", {{"tolerant", 1.0, 0.5, 1.0}, {"far", 2.0, 0, 2.0}}},
        {"a later timer beyond its tolerance",
         {{"tolerant", 1.0, 0.2, 1.0}, {"later", 1.3, 0, 1.3}}},
        {"the tightest tolerance among those sharing bounds the wake-up",
         {{"tolerant", 1.0, 0.5, 1.1}, {"tight", 1.1, 0.05, 1.1}, {"later", 1.3, 0, 1.3}}},
        {"a chain of tolerant timers shares the last one's wake-up",
         {{"first", 1.0, 0.5, 1.4}, {"second", 1.2, 0.5, 1.4}, {"third", 1.4, 0, 1.4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double start = elapsed();
        std::vector<double> firedAt(c.timers.size(), -1);
        for (size_t i = 0; i < c.timers.size(); ++i) {
            TimerProbe& probe = timers.schedule(c.timers[i].delay, 0, [&, i](CFRunLoopTimerRef) {
                firedAt[i] = elapsed() - start;
            });
            CFRunLoopTimerSetTolerance(probe.timer, c.timers[i].tolerance);
        }
        runFor(3.0);
        for (size_t i = 0; i < c.timers.size(); ++i)
            EXPECT_NEAR(firedAt[i], c.timers[i].expectedFiring, kTimeTolerance) << c.timers[i].name;
        timers.clear();
    }
}

TEST_F(RunLoopFiringTest, ToleranceIsNeverNegativeNorMoreThanHalfARepeatingInterval) {
    TimerProbe& repeating = timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 2.0);
    TimerProbe& oneShot = timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 0);
    EXPECT_EQ(CFRunLoopTimerGetTolerance(repeating.timer), 0.0);
    const struct {
        TimerProbe& probe;
        double set;
        double expected;
    } cases[] = {
        {repeating, 0.5, 0.5}, {repeating, 5.0, 1.0}, {repeating, -1.0, 0.0},
        {oneShot, 5.0, 5.0},   {oneShot, -1.0, 0.0},
    };
    for (const auto& c : cases) {
        CFRunLoopTimerSetTolerance(c.probe.timer, c.set);
        EXPECT_EQ(CFRunLoopTimerGetTolerance(c.probe.timer), c.expected) << c.set;
    }
}

struct ContextCounts {
    int retains = 0;
    int releases = 0;
    /// What the callout saw of the releases when it began and when it ended.
    int releasesInCallout = -1;
};

const void* RetainCounts(const void* info) {
    ++static_cast<ContextCounts*>(const_cast<void*>(info))->retains;
    return info;
}

void ReleaseCounts(const void* info) {
    ++static_cast<ContextCounts*>(const_cast<void*>(info))->releases;
}

/// Invalidates its own timer and then reads its info, which must still be alive.
void InvalidateSelfThenReadInfo(CFRunLoopTimerRef timer, void* info) {
    CFRunLoopTimerInvalidate(timer);
    static_cast<ContextCounts*>(info)->releasesInCallout =
        static_cast<ContextCounts*>(info)->releases;
}

void NoCallout(CFRunLoopTimerRef, void*) {}

// The info is retained once at creation and released once, when the timer is invalidated;
// a timer freed while still valid is invalidated first.
TEST_F(RunLoopFiringTest, ContextInfoIsReleasedOnceAtInvalidation) {
    struct Case {
        const char* what;
        double interval;
        CFRunLoopTimerCallBack callout;
        /// Done to the scheduled timer before the run; true if it also releases the timer.
        std::function<bool(CFRunLoopTimerRef)> before;
        int releasesAfterRun;
    };
    const Case cases[] = {
        {"one-shot timer after its callout", 0, &NoCallout, [](CFRunLoopTimerRef) { return false; },
         1},
        {"invalidated twice", 1.0, &NoCallout,
         [](CFRunLoopTimerRef timer) {
             CFRunLoopTimerInvalidate(timer);
             CFRunLoopTimerInvalidate(timer);
             return false;
         },
         1},
        {"last reference dropped while valid", 1.0, &NoCallout,
         [](CFRunLoopTimerRef timer) {
             CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
             CFRelease(timer);
             return true;
         },
         1},
        {"repeating timer still scheduled", 1.0, &NoCallout,
         [](CFRunLoopTimerRef) { return false; }, 0},
        {"invalidated by its own callout", 1.0, &InvalidateSelfThenReadInfo,
         [](CFRunLoopTimerRef) { return false; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContextCounts counts;
        CFRunLoopTimerContext context = {0, &counts, &RetainCounts, &ReleaseCounts, nullptr};
        CFRunLoopTimerRef timer =
            CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 1.0, c.interval,
                                 0, 7, c.callout, &context);
        context.info = nullptr; // the timer keeps its own copy
        CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
        const bool released = c.before(timer);
        runFor(1.5);
        EXPECT_EQ(counts.retains, 1);
        EXPECT_EQ(counts.releases, c.releasesAfterRun);
        if (c.callout == &InvalidateSelfThenReadInfo)
            EXPECT_EQ(counts.releasesInCallout, 0);
        if (!released) {
            CFRunLoopTimerContext seen{};
            CFRunLoopTimerGetContext(timer, &seen);
            EXPECT_EQ(seen.info, &counts);
            EXPECT_EQ(seen.release, &ReleaseCounts);
            EXPECT_EQ(CFRunLoopTimerGetOrder(timer), 7);
            CFRunLoopTimerInvalidate(timer);
            CFRelease(timer);
        }
        EXPECT_EQ(counts.releases, 1);
    }
    // No context, or one without callbacks, is fine too.
    CFRelease(CFRunLoopTimerCreate(kCFAllocatorDefault, 0, 0, 0, 0, nullptr, nullptr));
}

} // namespace
