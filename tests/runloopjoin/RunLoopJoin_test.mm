// Our CoreFoundation loop and the Foundation loop (NSRunLoop) are one loop per thread:
// whichever interface runs it, in a mode, the timers of both scheduled in that mode are
// served, runs nest across the two, and stops end the run they belong to. Each situation is
// a row; our timers run on the manual clock where the row allows, so their grid is checked
// exactly. The Foundation loop's own timers run on real time: those rows use short runs and
// bounds that hold on a loaded machine.
#import <Foundation/Foundation.h>

#include <AUWrapPlatform/ManualClock.h>
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/// Counts the Foundation loop's timer firings and delayed performs; may run an action.
@interface FoundationTarget : NSObject {
@public
    int fired;
    std::function<void()> action;
}
- (void)fire:(id)unused;
@end

@implementation FoundationTarget
- (void)fire:(id)unused {
    ++fired;
    if (action)
        action();
}
@end

namespace {

NSString* const kTracking = @"NSEventTrackingRunLoopMode";
NSString* const kModalPanel = @"NSModalPanelRunLoopMode";
const CFStringRef kCFTracking = CFSTR("NSEventTrackingRunLoopMode");

double clockNow() {
    return AUWrapManualClockIsInstalled() ? AUWrapManualClockElapsed() : CFAbsoluteTimeGetCurrent();
}

/// One of our timers: when it fired (on the clock in force), and what it then does.
struct OurTimer {
    std::vector<double> firedAt;
    std::function<void()> action;
    CFRunLoopTimerRef timer = nullptr;
    /// Its first fire date, on the clock in force.
    double firstDue = 0;

    OurTimer(double after, double interval, CFStringRef mode) {
        CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
        firstDue = clockNow() + after;
        timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + after,
                                     interval, 0, 0, &OurTimer::fire, &context);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, mode);
    }
    ~OurTimer() {
        CFRunLoopTimerInvalidate(timer);
        CFRelease(timer);
    }
    OurTimer(const OurTimer&) = delete;
    OurTimer& operator=(const OurTimer&) = delete;

    static void fire(CFRunLoopTimerRef, void* info) {
        auto* self = static_cast<OurTimer*>(info);
        self->firedAt.push_back(clockNow());
        if (self->action)
            self->action();
    }
};

/// The Foundation timers a situation made, invalidated after it.
std::vector<NSTimer*> gFoundationTimers;

FoundationTarget* foundationTimer(double interval, NSString* mode) {
    FoundationTarget* target = [[FoundationTarget new] autorelease];
    NSTimer* timer = [NSTimer timerWithTimeInterval:interval
                                             target:target
                                           selector:@selector(fire:)
                                           userInfo:nil
                                            repeats:YES];
    [[NSRunLoop currentRunLoop] addTimer:timer forMode:mode];
    gFoundationTimers.push_back(timer);
    return target;
}

NSDate* inSeconds(double seconds) {
    return [NSDate dateWithTimeIntervalSinceNow:seconds];
}

/// Passes of the Foundation loop in `mode` until `timer` has fired `count` times (or many
/// passes went by): on the manual clock each pass jumps to our next due point.
void passesUntil(const OurTimer& timer, size_t count, NSString* mode) {
    for (int pass = 0; pass < 1000 && timer.firedAt.size() < count; ++pass)
        [[NSRunLoop currentRunLoop] runMode:mode beforeDate:inSeconds(0.5)];
}

/// Our 65 ms timer in the common modes fired 15 times, each exactly on its grid.
void expectOnGrid(const OurTimer& timer) {
    ASSERT_GE(timer.firedAt.size(), 15u);
    for (size_t k = 0; k < 15; ++k)
        EXPECT_NEAR(timer.firedAt[k], 0.065 * double(k + 1), 1e-6) << "firing " << k;
}

struct Situation {
    const char* name;
    bool manualClock;
    std::function<void()> run;
};

void PrintTo(const Situation& situation, std::ostream* out) {
    *out << situation.name;
}

class RunLoopJoinTest : public ::testing::TestWithParam<Situation> {
protected:
    void SetUp() override {
        pool_ = [NSAutoreleasePool new];
        if (GetParam().manualClock)
            AUWrapManualClockInstall();
    }
    void TearDown() override {
        for (NSTimer* timer : gFoundationTimers)
            [timer invalidate];
        gFoundationTimers.clear();
        AUWrapManualClockUninstall();
        [pool_ drain];
    }

private:
    NSAutoreleasePool* pool_ = nil;
};

TEST_P(RunLoopJoinTest, Serves) {
    GetParam().run();
}

const Situation kSituations[] = {
    // Our timers while the Foundation loop runs.
    {"OurTimersFireWhileTheFoundationLoopRunsTheDefaultMode", true,
     [] {
         OurTimer idle(0.065, 0.065, kCFRunLoopCommonModes);
         passesUntil(idle, 15, NSDefaultRunLoopMode);
         expectOnGrid(idle);
     }},
    {"OurTimersFireWhileTheFoundationLoopTracks", true,
     [] {
         OurTimer idle(0.065, 0.065, kCFRunLoopCommonModes);
         passesUntil(idle, 15, kTracking);
         expectOnGrid(idle);
     }},
    {"OurTimersFireWhileAModalPanelRuns", true,
     [] {
         OurTimer idle(0.065, 0.065, kCFRunLoopCommonModes);
         passesUntil(idle, 15, kModalPanel);
         expectOnGrid(idle);
     }},
    {"OurTimersFireWhileTheFoundationLoopAcceptsInput", true,
     [] {
         OurTimer idle(0.065, 0.065, kCFRunLoopCommonModes);
         for (int pass = 0; pass < 100 && idle.firedAt.size() < 15; ++pass)
             [[NSRunLoop currentRunLoop] acceptInputForMode:NSDefaultRunLoopMode
                                                 beforeDate:inSeconds(0.5)];
         expectOnGrid(idle);
     }},
    {"OurTimersOfOneModeStayQuietInAnother", true,
     [] {
         OurTimer defaultOnly(0.065, 0.065, kCFRunLoopDefaultMode);
         [[NSRunLoop currentRunLoop] runMode:kTracking beforeDate:inSeconds(0.05)];
         EXPECT_TRUE(defaultOnly.firedAt.empty());
     }},
    {"OurTimersKeepTheirGridThroughRunUntilDate", false,
     [] {
         OurTimer tick(0.01, 0.01, kCFRunLoopDefaultMode);
         [[NSRunLoop currentRunLoop] runUntilDate:inSeconds(0.3)];
         EXPECT_GE(tick.firedAt.size(), 10u);
         EXPECT_LE(tick.firedAt.size(), 30u);
         for (size_t k = 0; k < tick.firedAt.size(); ++k)
             EXPECT_GE(tick.firedAt[k] - tick.firstDue, 0.01 * double(k) - 1e-4) << "never early";
     }},
    // The main thread's common modes include AppKit's.
    {"OurCommonTimersFireWhileOurLoopRunsTheTrackingMode", true,
     [] {
         OurTimer idle(0.065, 0.065, kCFRunLoopCommonModes);
         EXPECT_EQ(CFRunLoopRunInMode(kCFTracking, 1.0, false), kCFRunLoopRunTimedOut);
         EXPECT_EQ(idle.firedAt.size(), 15u);
         expectOnGrid(idle);
     }},
    // The Foundation loop's work while our loop runs.
    {"FoundationTimersFireWhileOurLoopRuns", false,
     [] {
         FoundationTarget* target = foundationTimer(0.01, NSDefaultRunLoopMode);
         CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.3, false);
         EXPECT_GE(target->fired, 10);
         EXPECT_LE(target->fired, 31);
     }},
    {"FoundationTimersOfTheTrackingModeFireWhileOurLoopTracks", false,
     [] {
         FoundationTarget* target = foundationTimer(0.01, kTracking);
         CFRunLoopRunInMode(kCFTracking, 0.3, false);
         EXPECT_GE(target->fired, 10);
     }},
    {"FoundationTimersInTheCommonModesFireWhileOurLoopTracks", false,
     [] {
         FoundationTarget* target = foundationTimer(0.01, NSRunLoopCommonModes);
         CFRunLoopRunInMode(kCFTracking, 0.3, false);
         EXPECT_GE(target->fired, 10);
         const int tracked = target->fired;
         [[NSRunLoop currentRunLoop] runUntilDate:inSeconds(0.3)];
         EXPECT_GE(target->fired - tracked, 10) << "and in the default mode";
     }},
    {"DelayedPerformsRunWhileOurLoopRuns", false,
     [] {
         FoundationTarget* target = [[FoundationTarget new] autorelease];
         [target performSelector:@selector(fire:) withObject:nil afterDelay:0.05];
         CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.3, false);
         EXPECT_EQ(target->fired, 1);
     }},
    {"AWakeUpFromAnotherThreadReachesTheFoundationLoopsWait", false,
     [] {
         CFRunLoopRef main = CFRunLoopGetCurrent();
         std::atomic<bool> added{false};
         CFRunLoopTimerRef soon = nullptr;
         std::thread other([&] {
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             CFRunLoopTimerContext context{0, &added, nullptr, nullptr, nullptr};
             soon = CFRunLoopTimerCreate(
                 kCFAllocatorDefault, CFAbsoluteTimeGetCurrent(), 0, 0, 0,
                 [](CFRunLoopTimerRef, void* info) {
                     static_cast<std::atomic<bool>*>(info)->store(true);
                 },
                 &context);
             CFRunLoopAddTimer(main, soon, kCFRunLoopDefaultMode);
         });
         const double start = CFAbsoluteTimeGetCurrent();
         while (!added && CFAbsoluteTimeGetCurrent() - start < 5)
             [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:inSeconds(5)];
         other.join();
         EXPECT_TRUE(added);
         EXPECT_LT(CFAbsoluteTimeGetCurrent() - start, 2.5) << "woken, not timed out";
         CFRelease(soon);
     }},
    // Runs nested across the two interfaces.
    {"OurCalloutRunsTheFoundationLoopWhereOurTimerOfThatModeFires", true,
     [] {
         OurTimer inner(0.2, 0, CFSTR("InnerMode"));
         OurTimer outer(0.1, 0, kCFRunLoopDefaultMode);
         outer.action = [&] {
             while (inner.firedAt.empty())
                 [[NSRunLoop currentRunLoop] runMode:@"InnerMode" beforeDate:inSeconds(0.5)];
         };
         EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunTimedOut);
         ASSERT_EQ(inner.firedAt.size(), 1u);
         EXPECT_NEAR(inner.firedAt[0], 0.2, 1e-6);
     }},
    {"AFoundationTimerRunsOurLoopWhereOurTimerFires", false,
     [] {
         FoundationTarget* target = foundationTimer(0.02, NSDefaultRunLoopMode);
         OurTimer inner(0.05, 0.01, CFSTR("InnerMode"));
         target->action = [&] {
             target->action = nullptr;
             CFRunLoopRunInMode(CFSTR("InnerMode"), 0.1, false);
         };
         [[NSRunLoop currentRunLoop] runUntilDate:inSeconds(0.3)];
         EXPECT_GE(inner.firedAt.size(), 3u);
     }},
    // A mode our loop is given from another thread, never run on this one before.
    {"AModeGivenFromAnotherThreadIsServedHere", true,
     [] {
         NSRunLoop* foundationLoop = [NSRunLoop currentRunLoop];
         CFRunLoopRef loop = CFRunLoopGetCurrent();
         int fired = 0;
         CFRunLoopTimerContext context{0, &fired, nullptr, nullptr, nullptr};
         CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
             kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 0.1, 0, 0, 0,
             [](CFRunLoopTimerRef, void* info) { ++*static_cast<int*>(info); }, &context);
         std::thread([&] {
             CFRunLoopAddTimer(loop, timer, CFSTR("GivenFromAnotherThread"));
         }).join();
         for (int pass = 0; pass < 5 && fired == 0; ++pass)
             [foundationLoop runMode:@"GivenFromAnotherThread" beforeDate:inSeconds(0.5)];
         EXPECT_EQ(fired, 1);
         CFRunLoopTimerInvalidate(timer);
         CFRelease(timer);
     }},
    // Stops, from each side.
    {"AFoundationTimerStopsOurRun", false,
     [] {
         FoundationTarget* target = foundationTimer(0.02, NSDefaultRunLoopMode);
         target->action = [] { CFRunLoopStop(CFRunLoopGetCurrent()); };
         const double start = CFAbsoluteTimeGetCurrent();
         EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 5, false), kCFRunLoopRunStopped);
         EXPECT_LT(CFAbsoluteTimeGetCurrent() - start, 2.5);
     }},
    {"OurTimerStopsOurRunThatWaitsInTheFoundationLoop", true,
     [] {
         (void)[NSRunLoop currentRunLoop];
         OurTimer stopper(0.3, 0, kCFRunLoopDefaultMode);
         stopper.action = [] { CFRunLoopStop(CFRunLoopGetCurrent()); };
         EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunStopped);
         EXPECT_NEAR(AUWrapManualClockElapsed(), 0.3, 1e-6);
     }},
    {"AStopInAFoundationPassEndsThatPassOnly", true,
     [] {
         OurTimer stopper(0.2, 0, CFSTR("InnerMode"));
         stopper.action = [] { CFRunLoopStop(CFRunLoopGetCurrent()); };
         OurTimer outer(0.1, 0, kCFRunLoopDefaultMode);
         outer.action = [&] {
             [[NSRunLoop currentRunLoop] runMode:@"InnerMode" beforeDate:inSeconds(0.5)];
         };
         EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunTimedOut)
             << "the stop belonged to the nested pass";
         EXPECT_EQ(stopper.firedAt.size(), 1u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Situations, RunLoopJoinTest, ::testing::ValuesIn(kSituations),
                         [](const ::testing::TestParamInfo<Situation>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
