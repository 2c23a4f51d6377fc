// A run-loop test on the manual clock, with a harness for its timers.
#pragma once

#include "TimerHarness.h"

#include <ManualClockTest.h>

class RunLoopTest : public ManualClockTest {
protected:
    void TearDown() override {
        // Timers go before the manual clock does.
        timers.clear();
        ManualClockTest::TearDown();
    }

    /// Manual seconds since the test began.
    static double elapsed() { return AUWrapManualClockElapsed(); }

    /// A callout that records the manual time of each firing.
    static std::function<void(CFRunLoopTimerRef)> recordTimes(std::vector<double>& times) {
        return [&times](CFRunLoopTimerRef) { times.push_back(elapsed()); };
    }

    TimerHarness timers;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
};

/// Manual-clock times are exact to the nanosecond; dates pass through doubles of about
/// 1e9 seconds, which carry them to within a few tenths of a microsecond.
inline constexpr double kTimeTolerance = 1e-6;
