// Loops of several threads, and the few calls that cross threads. These run on the real
// clock, kept short; the last one is the one loose timing check.
#include "TimerHarness.h"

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
    EXPECT_TRUE(probe->destroyed);
}

TEST(RunLoopThreadsTest, OtherThreadsCannotChangeALoopOrItsTimers) {
    TimerHarness timers;
    CFRunLoopRef mainLoop = CFRunLoopGetCurrent();
    TimerProbe& scheduled = timers.schedule(3600.0, 1.0);
    TimerProbe& unscheduled = timers.make(CFAbsoluteTimeGetCurrent() + 3600.0, 1.0);
    const CFAbsoluteTime date = CFRunLoopTimerGetNextFireDate(scheduled.timer);
    std::thread([&] {
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), scheduled.timer, kCFRunLoopDefaultMode);
        CFRunLoopRemoveTimer(mainLoop, scheduled.timer, kCFRunLoopDefaultMode);
        CFRunLoopTimerInvalidate(scheduled.timer);
        CFRunLoopTimerSetNextFireDate(scheduled.timer, 0);
        CFRunLoopAddTimer(mainLoop, unscheduled.timer, kCFRunLoopDefaultMode);
        CFRunLoopAddCommonMode(mainLoop, CFSTR("FromAnotherThread"));
    }).join();
    EXPECT_TRUE(CFRunLoopTimerIsValid(scheduled.timer));
    EXPECT_TRUE(CFRunLoopContainsTimer(mainLoop, scheduled.timer, kCFRunLoopDefaultMode));
    EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(scheduled.timer), date, 1e-3);
    EXPECT_FALSE(CFRunLoopContainsTimer(mainLoop, unscheduled.timer, kCFRunLoopDefaultMode));
    EXPECT_EQ(CFGetRetainCount(unscheduled.timer), 1);
    CFRunLoopAddTimer(mainLoop, unscheduled.timer, kCFRunLoopCommonModes);
    EXPECT_FALSE(CFRunLoopContainsTimer(mainLoop, unscheduled.timer, CFSTR("FromAnotherThread")));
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
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true), kCFRunLoopRunHandledSource);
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
