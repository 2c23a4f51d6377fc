// Loops of several threads, and the few calls that cross threads. These run on the real
// clock, kept short; the last one is the one loose timing check.
#include "TimerHarness.h"

#include <RunLoopInternal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Waits (polling, on a helper thread) until `loop` sleeps; false if `done` is set first or
/// the loop never sleeps.
bool AwaitWaiting(CFRunLoopRef loop, const std::atomic<bool>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < giveUp) {
        if (CFRunLoopIsWaiting(loop))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(RunLoopThreadsTest, EachThreadHasItsOwnLoopAndAllReachTheMainOne) {
    CFRunLoopRef mainLoop = CFRunLoopGetCurrent(); // tests run on the main thread
    EXPECT_EQ(CFRunLoopGetMain(), mainLoop);
    bool ownLoop = false;
    bool stable = false;
    bool sawMain = false;
    std::thread([&] {
        CFRunLoopRef loop = CFRunLoopGetCurrent();
        ownLoop = loop != nullptr && loop != mainLoop;
        stable = CFRunLoopGetCurrent() == loop;
        sawMain = CFRunLoopGetMain() == mainLoop;
    }).join();
    EXPECT_TRUE(ownLoop);
    EXPECT_TRUE(stable);
    EXPECT_TRUE(sawMain);
}

TEST(RunLoopThreadsTest, ThreadEndTakesItsLoopAndTimersDown) {
    TimerHarness timers;
    TimerProbe* probe = nullptr;
    std::thread([&] {
        probe = &timers.schedule(3600.0, 1.0);
        CFRelease(timers.disown(*probe)); // the loop holds the only reference now
    }).join();
    EXPECT_TRUE(probe->infoReleased);
}

// A loop held past its thread's end would keep a timer added to it for good: nothing runs
// it or takes it down any more.
TEST(RunLoopThreadsTest, LoopOfAnEndedThreadKeepsNoTimerAddedToIt) {
    CFRunLoopRef ended = nullptr;
    std::thread([&] {
        ended = CFRunLoopGetCurrent();
        CFRetain(ended);
    }).join();
    TimerHarness timers;
    TimerProbe& probe = timers.make(CFAbsoluteTimeGetCurrent() + 3600.0, 1.0);
    CFRunLoopAddTimer(ended, probe.timer, kCFRunLoopCommonModes);
    CFRunLoopAddTimer(ended, probe.timer, kCFRunLoopDefaultMode);
    EXPECT_FALSE(CFRunLoopContainsTimer(ended, probe.timer, kCFRunLoopDefaultMode));
    CFRelease(timers.disown(probe));
    EXPECT_TRUE(probe.infoReleased);
    CFRelease(ended);
}

TEST(RunLoopThreadsTest, OtherThreadsMayChangeALoopAndItsTimers) {
    TimerHarness timers;
    CFRunLoopRef mainLoop = CFRunLoopGetCurrent();
    TimerProbe& redated = timers.schedule(3600.0, 1.0);
    TimerProbe& removed = timers.schedule(3600.0, 1.0);
    TimerProbe& invalidated = timers.schedule(3600.0, 1.0);
    TimerProbe& added = timers.make(CFAbsoluteTimeGetCurrent() + 3600.0, 1.0);
    const CFAbsoluteTime newDate = CFAbsoluteTimeGetCurrent() + 7200.0;
    CFStringRef fromAnotherThread = CFSTR("FromAnotherThread");
    bool refusedForOtherLoop = false;
    std::thread([&] {
        CFRunLoopTimerSetNextFireDate(redated.timer, newDate);
        CFRunLoopRemoveTimer(mainLoop, removed.timer, kCFRunLoopDefaultMode);
        CFRunLoopTimerInvalidate(invalidated.timer);
        CFRunLoopAddCommonMode(mainLoop, fromAnotherThread);
        CFRunLoopAddTimer(mainLoop, added.timer, kCFRunLoopCommonModes);
        // A timer belongs to one loop: this thread's cannot have one of the main loop's.
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), redated.timer, kCFRunLoopDefaultMode);
        refusedForOtherLoop =
            !CFRunLoopContainsTimer(CFRunLoopGetCurrent(), redated.timer, kCFRunLoopDefaultMode);
    }).join();
    EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(redated.timer), newDate, 1e-3);
    EXPECT_FALSE(CFRunLoopContainsTimer(mainLoop, removed.timer, kCFRunLoopDefaultMode));
    EXPECT_EQ(CFGetRetainCount(removed.timer), 1);
    EXPECT_FALSE(CFRunLoopTimerIsValid(invalidated.timer));
    EXPECT_TRUE(invalidated.infoReleased); // its info released, the probe's way of seeing it
    EXPECT_TRUE(CFRunLoopContainsTimer(mainLoop, added.timer, fromAnotherThread));
    EXPECT_TRUE(CFRunLoopContainsTimer(mainLoop, added.timer, kCFRunLoopDefaultMode));
    EXPECT_TRUE(refusedForOtherLoop);
    EXPECT_TRUE(CFRunLoopContainsTimer(mainLoop, redated.timer, kCFRunLoopDefaultMode));
}

// A loop asleep until its next timer wakes for a change made elsewhere that makes it due
// earlier, and for nothing else: a wake-up costs a system call on either side.
TEST(RunLoopThreadsTest, ASleepingLoopWakesOnlyForAnEarlierDueTime) {
    TimerHarness timers;
    std::atomic<CFRunLoopRef> loop{nullptr};
    TimerProbe* early = nullptr;
    CFRunLoopRunResult result = 0;
    CFAbsoluteTime firedAt = 0;
    std::thread sleeper([&] {
        timers.schedule(3600.0, 0);
        // Held for the test, which reads the loop after this thread has ended.
        CFRunLoopRef current = CFRunLoopGetCurrent();
        CFRetain(current);
        loop = current;
        result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 30.0, false);
    });
    while (loop.load() == nullptr)
        std::this_thread::yield();
    const std::atomic<bool> never{false};
    ASSERT_TRUE(AwaitWaiting(loop, never));
    const auto wakeUps = [&] { return loop.load()->wakeup.wakeUpsSent(); };
    const uint64_t before = wakeUps();

    TimerProbe& later = timers.make(CFAbsoluteTimeGetCurrent() + 7200.0, 0);
    CFRunLoopAddTimer(loop, later.timer, kCFRunLoopDefaultMode);
    CFRunLoopTimerSetNextFireDate(later.timer, CFAbsoluteTimeGetCurrent() + 5000.0);
    CFRunLoopAddTimer(loop, timers.make(CFAbsoluteTimeGetCurrent() + 1.0, 0).timer,
                      CFSTR("NotRunning"));
    CFRunLoopRemoveTimer(loop, later.timer, kCFRunLoopDefaultMode);
    EXPECT_EQ(wakeUps(), before);
    EXPECT_TRUE(CFRunLoopIsWaiting(loop));

    early = &timers.make(CFAbsoluteTimeGetCurrent() + 0.05, 0, [&](CFRunLoopTimerRef) {
        firedAt = CFAbsoluteTimeGetCurrent();
        CFRunLoopStop(CFRunLoopGetCurrent());
    });
    const CFAbsoluteTime due = CFRunLoopTimerGetNextFireDate(early->timer);
    CFRunLoopAddTimer(loop, early->timer, kCFRunLoopDefaultMode);
    EXPECT_EQ(wakeUps(), before + 1);
    sleeper.join();
    EXPECT_EQ(result, kCFRunLoopRunStopped);
    EXPECT_EQ(early->firings, 1);
    EXPECT_GE(firedAt, due);
    CFRelease(loop);
}

// The main thread's loop stands for its main queue: CFRunLoopRun goes on waiting after the
// last timer has gone, until a stop.
TEST(RunLoopThreadsTest, MainThreadRunGoesOnAfterItsLastTimer) {
    TimerHarness timers;
    CFRunLoopRef loop = CFRunLoopGetCurrent(); // tests run on the main thread
    std::atomic<bool> fired{false};
    timers.schedule(0.01, 0, [&](CFRunLoopTimerRef) { fired = true; });
    std::atomic<bool> sawItWaitWithNothingLeft{false};
    std::thread stopper([&] {
        const std::atomic<bool> never{false};
        while (!fired)
            std::this_thread::yield();
        sawItWaitWithNothingLeft = AwaitWaiting(loop, never);
        CFRunLoopStop(loop);
    });
    CFRunLoopRun();
    stopper.join();
    EXPECT_TRUE(sawItWaitWithNothingLeft);
    EXPECT_EQ(CFRunLoopGetNextTimerFireDate(loop, kCFRunLoopDefaultMode), 0.0);
}

TEST(RunLoopThreadsTest, StopFromAnotherThreadEndsTheRun) {
    TimerHarness timers;
    timers.schedule(3600.0, 0); // something to wait for
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    const std::atomic<bool> never{false};
    std::thread stopper([&] {
        AwaitWaiting(loop, never);
        CFRunLoopStop(loop);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 30.0, false), kCFRunLoopRunStopped);
    EXPECT_FALSE(CFRunLoopIsWaiting(loop));
    stopper.join();
}

TEST(RunLoopThreadsTest, WakeUpNeitherEndsTheRunNorFiresEarly) {
    TimerHarness timers;
    std::atomic<bool> fired{false};
    CFAbsoluteTime firedAt = 0;
    TimerProbe& probe = timers.schedule(0.2, 0, [&](CFRunLoopTimerRef) {
        firedAt = CFAbsoluteTimeGetCurrent();
        fired = true;
        CFRunLoopStop(CFRunLoopGetCurrent());
    });
    const CFAbsoluteTime due = CFRunLoopTimerGetNextFireDate(probe.timer);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    std::atomic<int> wakeUps{0};
    std::thread waker([&] {
        while (wakeUps < 3 && AwaitWaiting(loop, fired)) {
            CFRunLoopWakeUp(loop);
            ++wakeUps;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, false), kCFRunLoopRunStopped);
    waker.join();
    EXPECT_EQ(probe.firings, 1);
    EXPECT_GE(wakeUps, 1);
    EXPECT_GE(firedAt, due);
}

TEST(RunLoopRealClockTest, TenMillisecondTimerFiresAboutHundredTimesASecondWithoutSpinning) {
    TimerHarness timers;
    TimerProbe& probe = timers.schedule(0.01, 0.01);
    const double cpuBefore = ThreadCpuSeconds();
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.5, false), kCFRunLoopRunTimedOut);
    const double cpuUsed = ThreadCpuSeconds() - cpuBefore;
    EXPECT_GE(probe.firings, 25);
    EXPECT_LE(probe.firings, 75);
    // A loop that polled or spun would burn the whole half second.
    EXPECT_LT(cpuUsed, 0.25);
}

} // namespace
