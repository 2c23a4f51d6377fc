// Absolute time, the manual clock, and dates kept across the scheduling clock.
#include <AUWrapPlatform/ManualClock.h>
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

TEST(AbsoluteTimeTest, CountsSecondsSince2001) {
    EXPECT_EQ(kCFAbsoluteTimeIntervalSince1970, 978307200.0);
    const double unixNow = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), unixNow - kCFAbsoluteTimeIntervalSince1970, 2.0);
}

TEST(ManualClock, FreezesTimeAndMovesOnlyWhenAdvanced) {
    ASSERT_FALSE(AUWrapManualClockIsInstalled());
    AUWrapManualClockInstall();
    ASSERT_TRUE(AUWrapManualClockIsInstalled());
    const CFAbsoluteTime frozen = CFAbsoluteTimeGetCurrent();
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), frozen);
    EXPECT_EQ(AUWrapManualClockElapsed(), 0.0);

    AUWrapManualClockAdvance(1.5);
    EXPECT_DOUBLE_EQ(AUWrapManualClockElapsed(), 1.5);
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - frozen, 1.5, 1e-6);

    AUWrapManualClockAdvance(-3.0);
    AUWrapManualClockAdvance(NAN);
    EXPECT_DOUBLE_EQ(AUWrapManualClockElapsed(), 1.5);

    // Installing again keeps the manual time.
    AUWrapManualClockInstall();
    EXPECT_DOUBLE_EQ(AUWrapManualClockElapsed(), 1.5);

    AUWrapManualClockUninstall();
    EXPECT_FALSE(AUWrapManualClockIsInstalled());
    EXPECT_EQ(AUWrapManualClockElapsed(), 0.0);
    const double unixNow = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), unixNow - kCFAbsoluteTimeIntervalSince1970, 2.0);
}

// Scheduling converts dates to the monotonic clock and back; both trips must agree, on the
// real clock and on the manual one, for near and far dates. A date already past when the
// timer is scheduled reads back as that moment, where its grid starts.
TEST(ManualClock, FireDatesSurviveTheTripThroughTheSchedulingClock) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual clock" : "real clock");
        if (manual)
            AUWrapManualClockInstall();
        for (const double offset : {0.25, 100.0, -3600.0, 86400.0 * 365}) {
            SCOPED_TRACE(offset);
            const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
            const CFAbsoluteTime date = now + offset;
            const CFAbsoluteTime expected = offset > 0 ? date : now;
            // The real clock moves between the two readings of a past date's case.
            const double tolerance = offset > 0 || manual ? 1e-5 : 1e-2;
            CFRunLoopTimerRef timer =
                CFRunLoopTimerCreate(kCFAllocatorDefault, date, 1.0, 0, 0, nullptr, nullptr);
            CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
            EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(timer), expected, tolerance);
            CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
            EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(timer), expected, tolerance);
            CFRelease(timer);
        }
        AUWrapManualClockUninstall();
    }
}

} // namespace
