// Modes, the common modes, and how a run ends.
#include "RunLoopFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using RunLoopModesTest = RunLoopTest;

// The run in the default mode passes the timer's mode by; the Modal run from 0.5 to 5.5 then
// catches the firings at 1, 2, 3, 4 and 5, which makes 5.
TEST_F(RunLoopModesTest, TimerInOneModeFiresOnlyWhenThatModeRuns) {
    CFStringRef modal = CFSTR("Modal");
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, modal);
    runFor(0.5);
    EXPECT_EQ(probe.firings, 0);
    EXPECT_EQ(CFRunLoopRunInMode(modal, 5.0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.firings, 5);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, modal));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopCommonModes));
}

// Each of the five runs of a second starts one interval after the last, so the repeating timer is
// due exactly at each run's end.
TEST_F(RunLoopModesTest, TimerMayBeInManyModesAtOnce) {
    CFStringRef modes[] = {kCFRunLoopDefaultMode, CFSTR("A"), CFSTR("B"), CFSTR("C"), CFSTR("D")};
    TimerProbe& probe = timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 1.0);
    for (CFStringRef mode : modes)
        CFRunLoopAddTimer(loop, probe.timer, mode);
    // Each run of a second fires it once, at the run's end.
    for (CFStringRef mode : modes) {
        EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, mode));
        EXPECT_EQ(CFRunLoopRunInMode(mode, 1.0, false), kCFRunLoopRunTimedOut);
    }
    EXPECT_EQ(probe.firings, 5);

    // Removing from two modes leaves the timer in the other three, where it keeps its grid.
    CFRunLoopRemoveTimer(loop, probe.timer, CFSTR("A"));
    CFRunLoopRemoveTimer(loop, probe.timer, CFSTR("C"));
    for (CFStringRef mode : modes) {
        const bool kept = !CFEqual(mode, CFSTR("A")) && !CFEqual(mode, CFSTR("C"));
        EXPECT_EQ(CFRunLoopContainsTimer(loop, probe.timer, mode), kept);
        // A and C now hold nothing and are not common, so their runs finish at once without using
        // time; the three kept runs fire it at 6, 7 and 8, which makes 8.
        EXPECT_EQ(CFRunLoopRunInMode(mode, 1.0, false),
                  kept ? kCFRunLoopRunTimedOut : kCFRunLoopRunFinished);
    }
    EXPECT_EQ(probe.firings, 8);
    // One reference for the maker and one for the loop, however many modes the timer sits in.
    EXPECT_EQ(CFGetRetainCount(probe.timer), 2);
}

TEST_F(RunLoopModesTest, ModesAreNamedByContentsNotByIdentity) {
    // A string built at run time, not the same object as the literal below, so finding the timer
    // through the literal shows modes are matched by content.
    CFStringRef name =
        CFStringCreateWithCString(kCFAllocatorDefault, "Tracking", kCFStringEncodingUTF8);
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, name);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, CFSTR("Tracking")));
    CFRelease(name); // the loop keeps its own reference to the name
    EXPECT_EQ(CFRunLoopRunInMode(CFSTR("Tracking"), 1.0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.firings, 1);
}

TEST_F(RunLoopModesTest, CommonTimerFiresInEveryCommonModeIncludingOnesAddedLater) {
    CFStringRef tracking = CFSTR("Tracking");
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, kCFRunLoopCommonModes);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopCommonModes));
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, tracking));
    // Tracking is not common yet, so it holds nothing and the run finishes without waiting.
    EXPECT_EQ(CFRunLoopRunInMode(tracking, 2.0, true), kCFRunLoopRunFinished);

    // Adding a common mode brings every common item into it at once, this timer included.
    CFRunLoopAddCommonMode(loop, tracking);
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, probe.timer, tracking));
    EXPECT_EQ(CFRunLoopRunInMode(tracking, 1.0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunTimedOut);
    // One firing in the tracking run, due at 1, and one in the default run, due at 2.
    EXPECT_EQ(probe.firings, 2);

    // Taking it out of the common modes takes it out of each of them.
    CFRunLoopRemoveTimer(loop, probe.timer, kCFRunLoopCommonModes);
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, tracking));
    // Only the harness's reference is left once the common modes let go.
    EXPECT_EQ(CFGetRetainCount(probe.timer), 1);
    // A common mode of the main thread runs on, empty, until its deadline.
    EXPECT_EQ(CFRunLoopRunInMode(tracking, 2.0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.firings, 2);
}

TEST_F(RunLoopModesTest, InvalidateTakesTheTimerOutOfEveryMode) {
    TimerProbe& probe = timers.schedule(1.0, 1.0, {}, kCFRunLoopCommonModes);
    CFRunLoopAddTimer(loop, probe.timer, CFSTR("Other"));
    CFRunLoopTimerInvalidate(probe.timer);
    EXPECT_FALSE(CFRunLoopTimerIsValid(probe.timer));
    for (CFStringRef mode : {kCFRunLoopCommonModes, kCFRunLoopDefaultMode, CFSTR("Other")}) {
        EXPECT_FALSE(CFRunLoopContainsTimer(loop, probe.timer, mode));
        // A mode with no valid timer reports 0 as its next date.
        EXPECT_EQ(CFRunLoopGetNextTimerFireDate(loop, mode), 0.0);
    }
    // Other is not common and now empty, so the run finishes instead of waiting two seconds.
    EXPECT_EQ(CFRunLoopRunInMode(CFSTR("Other"), 2.0, false), kCFRunLoopRunFinished);
    runFor(2.0);
    EXPECT_EQ(probe.firings, 0);
}

// One run to check: what to schedule, how to run, the result expected and how many manual seconds
// the run must take.
struct RunResultCase {
    const char* what;
    std::function<void(TimerHarness&)> setUp;
    CFRunLoopMode mode;
    double seconds;
    bool returnAfterSourceHandled;
    CFRunLoopRunResult expected;
    double expectedElapsed;
};

// Cases run in order on one manual clock, so each case measures its time from just before its own
// setup; clearing after each keeps timers from leaking into the next case, while a stop left over
// from one case still reaches the next.
void CheckRunResults(TimerHarness& timers, const std::vector<RunResultCase>& cases) {
    for (const RunResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const double start = AUWrapManualClockElapsed();
        c.setUp(timers);
        EXPECT_EQ(CFRunLoopRunInMode(c.mode, c.seconds, c.returnAfterSourceHandled), c.expected);
        EXPECT_NEAR(AUWrapManualClockElapsed() - start, c.expectedElapsed, kTimeTolerance);
        timers.clear();
    }
}

// A plain function, usable as a callout, that stops whichever run of the calling thread is in
// progress.
void StopLoop(CFRunLoopTimerRef) {
    CFRunLoopStop(CFRunLoopGetCurrent());
}

// On a thread other than the main one, where a mode with nothing left finishes the run.
TEST_F(RunLoopModesTest, EachRunResult) {
    // Order matters here: "the lost stop ends no later run" checks that the stop made at the
    // deadline in the case before it does not end this run early; the case after that shows an
    // empty mode reached at the deadline times out rather than finishing.
    const std::vector<RunResultCase> cases = {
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
        {"no time at all, one due: a firing is no handled source",
         [](TimerHarness& t) { t.schedule(0, 1.0); }, kCFRunLoopDefaultMode, 0, true,
         kCFRunLoopRunTimedOut, 0},
        {"asked to return after a source: timers are none",
         [](TimerHarness& t) { t.schedule(0.5, 1.0); }, kCFRunLoopDefaultMode, 2.0, true,
         kCFRunLoopRunTimedOut, 2.0},
        {"last timer gone", [](TimerHarness& t) { t.schedule(0.5, 0); }, kCFRunLoopDefaultMode, 2.0,
         false, kCFRunLoopRunFinished, 0.5},
        {"callout stops the loop", [](TimerHarness& t) { t.schedule(0.5, 1.0, &StopLoop); },
         kCFRunLoopDefaultMode, 2.0, false, kCFRunLoopRunStopped, 0.5},
        {"stop and empty mode: stopped", [](TimerHarness& t) { t.schedule(0.5, 0, &StopLoop); },
         kCFRunLoopDefaultMode, 2.0, false, kCFRunLoopRunStopped, 0.5},
        {"stop at the deadline: timed out, the stop is lost",
         [](TimerHarness& t) { t.schedule(1.0, 1.0, &StopLoop); }, kCFRunLoopDefaultMode, 1.0,
         false, kCFRunLoopRunTimedOut, 1.0},
        {"the lost stop ends no later run", [](TimerHarness& t) { t.schedule(10.0, 0); },
         kCFRunLoopDefaultMode, 1.0, false, kCFRunLoopRunTimedOut, 1.0},
        {"empty at the deadline: timed out", [](TimerHarness& t) { t.schedule(1.0, 0); },
         kCFRunLoopDefaultMode, 1.0, false, kCFRunLoopRunTimedOut, 1.0},
        {"a stop while not running is forgotten",
         [](TimerHarness& t) {
             t.schedule(10.0, 0);
             // Made with no run in progress, so the run that follows still lasts its full second.
             CFRunLoopStop(CFRunLoopGetCurrent());
         },
         kCFRunLoopDefaultMode, 1.0, false, kCFRunLoopRunTimedOut, 1.0},
    };
    // The harness lives and dies on the worker thread, so its timers are made and torn down there
    // and the fixture's harness is not shared between threads.
    std::thread([&] {
        TimerHarness threadTimers;
        CheckRunResults(threadTimers, cases);
    }).join();
}

// The main thread's common modes stand for its main queue: they never run empty.
TEST_F(RunLoopModesTest, MainThreadCommonModesRunUntilTheirDeadline) {
    // Tracking joins the main thread's common modes, so its run below waits out its deadline like
    // the default mode.
    CFRunLoopAddCommonMode(loop, CFSTR("Tracking"));
    const std::vector<RunResultCase> cases = {
        {"default mode with nothing in it", [](TimerHarness&) {}, kCFRunLoopDefaultMode, 1.0, false,
         kCFRunLoopRunTimedOut, 1.0},
        {"another common mode with nothing in it", [](TimerHarness&) {}, CFSTR("Tracking"), 1.0,
         false, kCFRunLoopRunTimedOut, 1.0},
        {"last timer gone", [](TimerHarness& t) { t.schedule(0.5, 0); }, kCFRunLoopDefaultMode, 2.0,
         false, kCFRunLoopRunTimedOut, 2.0},
        {"callout stops the loop", [](TimerHarness& t) { t.schedule(0.5, 0, &StopLoop); },
         kCFRunLoopDefaultMode, 2.0, false, kCFRunLoopRunStopped, 0.5},
        {"a mode that is not common still finishes", [](TimerHarness&) {}, CFSTR("Modal"), 1.0,
         false, kCFRunLoopRunFinished, 0},
    };
    // Unlike on the worker thread, the default mode emptied by its one-shot at 0.5 runs on to 2.0;
    // only a stop or a mode that is not common ends it early.
    CheckRunResults(timers, cases);
}

TEST_F(RunLoopModesTest, CurrentModeIsTheInnermostRunsMode) {
    CFStringRef nested = CFSTR("Nested");
    std::vector<std::string> seen;
    const auto record = [&seen](CFRunLoopTimerRef) {
        CFRunLoopMode mode = CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent());
        // The string pointer must be copied out before the mode is released on the next line.
        seen.emplace_back(CFStringGetCStringPtr(mode, kCFStringEncodingUTF8));
        CFRelease(mode);
    };
    timers.schedule(0.5, 0, record, nested);
    timers.schedule(1.0, 0, [&](CFRunLoopTimerRef timer) {
        record(timer);
        CFRunLoopRunInMode(nested, 1.0, false);
        record(timer);
    });
    // Outside any run there is no current mode.
    EXPECT_EQ(CFRunLoopCopyCurrentMode(loop), nullptr);
    runFor(2.0);
    EXPECT_EQ(CFRunLoopCopyCurrentMode(loop), nullptr);
    // Each callout runs in the mode of the innermost run around it; after the nested run returns,
    // the outer mode is current again.
    EXPECT_EQ(seen, (std::vector<std::string>{"kCFRunLoopDefaultMode", "Nested",
                                              "kCFRunLoopDefaultMode"}));
}

TEST_F(RunLoopModesTest, RunEndsOnlyWhenStoppedOrEmpty) {
    int firings = 0;
    // Due at 1, 2 and 3; the third firing stops the run, so it ends at 3.0.
    timers.schedule(1.0, 1.0, [&firings](CFRunLoopTimerRef timer) {
        if (++firings == 3)
            CFRunLoopStop(CFRunLoopGetCurrent());
        (void)timer;
    });
    // On the main thread the default mode never runs empty, so only the stop can end this run.
    CFRunLoopRun();
    EXPECT_EQ(firings, 3);
    EXPECT_NEAR(elapsed(), 3.0, kTimeTolerance);

    // Elsewhere it returns once the last timer is gone.
    std::thread([] {
        TimerHarness threadTimers;
        // Due one second on, at 4.0 on the shared clock; firing it empties the thread's default
        // mode and ends CFRunLoopRun there.
        threadTimers.schedule(1.0, 0);
        CFRunLoopRun();
    }).join();
    EXPECT_NEAR(elapsed(), 4.0, kTimeTolerance);
}

// A stop ends the innermost run in progress when it is made, and no other.
TEST_F(RunLoopModesTest, StopEndsTheInnermostRun) {
    // A mode no other test makes common: a common mode of the main thread never finishes.
    CFStringRef nested = CFSTR("NestedAndStopped");
    CFRunLoopRunResult nestedResult = 0;

    // Stopped from inside the nested run: the nested run ends, the outer one goes on.
    timers.schedule(
        0.5, 0, [](CFRunLoopTimerRef) { CFRunLoopStop(CFRunLoopGetCurrent()); }, nested);
    // Interval 5: after its firing at 1.0 the outer timer is next due at 6, outside this
    // two-second run.
    timers.schedule(1.0, 5.0, [&](CFRunLoopTimerRef) {
        nestedResult = CFRunLoopRunInMode(nested, 5.0, false);
    });
    // The nested one-shot, overdue by then, fires at 1.0 inside the nested run and stops only that
    // run; the outer run goes on to its deadline at 2.0.
    EXPECT_EQ(runFor(2.0), kCFRunLoopRunTimedOut);
    EXPECT_EQ(nestedResult, kCFRunLoopRunStopped);

    // Stopped by the outer callout before it runs a nested loop: the stop is the outer run's.
    timers.clear();
    timers.schedule(0.5, 0, {}, nested);
    // From 2.0 the nested one-shot is due at 2.5 and the outer timer at 3.0.
    timers.schedule(1.0, 1.0, [&](CFRunLoopTimerRef) {
        // The stop is made while only the outer run is in progress, so it belongs to that run and
        // leaves the nested run below alone.
        CFRunLoopStop(CFRunLoopGetCurrent());
        nestedResult = CFRunLoopRunInMode(nested, 5.0, false);
    });
    // The outer run ends when its callout returns at 3.0, long before the ten seconds.
    EXPECT_EQ(runFor(10.0), kCFRunLoopRunStopped);
    EXPECT_EQ(nestedResult, kCFRunLoopRunFinished); // its one-shot fired and it emptied
}

} // namespace
