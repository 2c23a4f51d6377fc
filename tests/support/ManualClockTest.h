// Runs each test on the manual clock, so that timer tests are exact and instant.
#pragma once

#include <AUWrapPlatform/ManualClock.h>
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override { AUWrapManualClockInstall(); }
    void TearDown() override { AUWrapManualClockUninstall(); }

    /// Runs the current run loop in the default mode for `seconds` of manual time.
    static CFRunLoopRunResult runFor(CFTimeInterval seconds) {
        return CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false);
    }

    /// No timer is left in the current run loop's default mode. (A run's result cannot tell:
    /// the main thread's loop runs until its deadline even when it has nothing to do.)
    static bool noTimerLeft() {
        return CFRunLoopGetNextTimerFireDate(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode) == 0;
    }
};
