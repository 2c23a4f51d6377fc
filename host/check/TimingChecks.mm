// The checks of what a view does over time, on the manual clock: whether its timers fire in
// every common mode, and whether it keeps its frame once fitted.
#import "Checks.h"

#include "FrameObserver.h"

#include <AUWrapPlatform/ManualClock.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A common mode that is not the default one, as a host's loop runs while a menu is tracked.
const CFStringRef kTrackingMode = CFSTR("AUWrapCheckEventTrackingMode");

constexpr int kTrackedPeriods = 20;
constexpr int kWatchedPeriods = 20;
// A view that follows its editor changes its frame when the editor changes size, which is
// seldom; one that fights the layout changes it on (nearly) every tick.
constexpr uint64_t kMostChangesWhileWatched = kWatchedPeriods / 4;

std::string textOf(NSRect frame) {
    char text[128];
    std::snprintf(text, sizeof(text), "[%g, %g, %g, %g]", frame.origin.x, frame.origin.y,
                  frame.size.width, frame.size.height);
    return text;
}

std::string milliseconds(CFTimeInterval seconds) {
    return std::to_string(std::lround(seconds * 1000.0)) + " ms";
}

/// An NSTimer runs on real time while the checks run on the manual clock: it is judged by
/// where it is scheduled. It keeps its period in `mode` when it is in the common modes or
/// in `mode` itself. Empty when it does, otherwise the finding.
std::string foundationTimerFinding(const BundleTimer& timer, const std::string& mode) {
    if (timer.inCommonModes ||
        std::find(timer.modes.begin(), timer.modes.end(), mode) != timer.modes.end())
        return "";
    return "a " + milliseconds(timer.interval) + " NSTimer of the bundle is not scheduled in " +
           mode +
           " nor in the common modes, so it stops there (scheduled in: " + describeTimers({timer}) +
           ")";
}

} // namespace

CheckOutcome checkTrackingMode(CheckedUnit& unit) {
    // Made common before the view comes, as a host's event loop has it from the start.
    CFRunLoopAddCommonMode(CFRunLoopGetCurrent(), kTrackingMode);
    std::string error;
    NSView* view = unit.requestView(error);
    if (view == nil)
        return CheckOutcome::fail(error);
    const CFTimeInterval period = unit.longestPeriod(kPeriodWithoutTimers);
    unit.run(kSettlePeriods * period);
    std::map<CFRunLoopTimerRef, BundleTimer> before;
    for (const BundleTimer& timer : unit.bundleTimers())
        if (timer.interval > 0)
            before.emplace(timer.timer, timer);
    const CFTimeInterval span = kTrackedPeriods * period;
    unit.run(kTrackingMode, span);
    std::map<CFRunLoopTimerRef, uint64_t> after;
    for (const BundleTimer& timer : unit.bundleTimers())
        after.emplace(timer.timer, timer.firings);
    unit.releaseView(view);

    if (before.empty())
        return CheckOutcome::pass("the view keeps no repeating timer on the loop");
    std::string fired;
    for (const auto& [ref, timer] : before) {
        if (timer.onFoundationLoop) {
            const std::string finding =
                foundationTimerFinding(timer, "AUWrapCheckEventTrackingMode");
            if (!finding.empty())
                return CheckOutcome::fail(finding);
            fired += (fired.empty() ? "" : ", ") + milliseconds(timer.interval) +
                     " NSTimer: scheduled there";
            continue;
        }
        const auto found = after.find(ref);
        if (found == after.end())
            return CheckOutcome::fail("a " + milliseconds(timer.interval) +
                                      " timer of the bundle left the loop while a tracking "
                                      "mode ran");
        const uint64_t count = found->second - timer.firings;
        const auto expected = static_cast<uint64_t>(std::floor(span / timer.interval));
        if (count + 1 < expected || count > expected + 1)
            return CheckOutcome::fail(
                "a " + milliseconds(timer.interval) + " timer of the bundle fired " +
                std::to_string(count) + " times in " + milliseconds(span) +
                " of a common mode other than the default, not " + std::to_string(expected) +
                " (scheduled in: " + describeTimers({timer}) + ")");
        fired += (fired.empty() ? "" : ", ") + milliseconds(timer.interval) + ": " +
                 std::to_string(count) + " of " + std::to_string(expected);
    }
    return CheckOutcome::pass("firings in " + milliseconds(span) +
                              " of a tracking mode (timer: fired of expected): " + fired);
}

namespace {

/// Drives the loop through the Foundation loop in `mode` (pass after pass, as an
/// application's event loop does) for `seconds` of the manual clock: each pass that waits
/// jumps to the next due point of our loop. Ends early when a pass moves no time, since
/// then nothing of ours is due in that mode.
void runThroughFoundationLoop(NSString* mode, CFTimeInterval seconds) {
    const CFTimeInterval end = AUWrapManualClockElapsed() + seconds;
    while (AUWrapManualClockElapsed() < end) {
        const CFTimeInterval before = AUWrapManualClockElapsed();
        NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
        [[NSRunLoop currentRunLoop] runMode:mode
                                 beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.05]];
        [pool drain];
        if (AUWrapManualClockElapsed() == before)
            return;
    }
}

} // namespace

CheckOutcome checkApplicationLoop(CheckedUnit& unit) {
    std::string error;
    NSView* view = unit.requestView(error);
    if (view == nil)
        return CheckOutcome::fail(error);
    const CFTimeInterval period = unit.longestPeriod(kPeriodWithoutTimers);
    unit.run(kSettlePeriods * period);
    const CFTimeInterval span = kTrackedPeriods * period;
    std::string fired;
    for (NSString* mode : {NSDefaultRunLoopMode, @"NSEventTrackingRunLoopMode"}) {
        std::map<CFRunLoopTimerRef, BundleTimer> before;
        for (const BundleTimer& timer : unit.bundleTimers())
            if (timer.interval > 0)
                before.emplace(timer.timer, timer);
        runThroughFoundationLoop(mode, span);
        std::map<CFRunLoopTimerRef, uint64_t> after;
        for (const BundleTimer& timer : unit.bundleTimers())
            after.emplace(timer.timer, timer.firings);
        for (const auto& [ref, timer] : before) {
            if (timer.onFoundationLoop) {
                const std::string finding = foundationTimerFinding(timer, [mode UTF8String]);
                if (!finding.empty()) {
                    unit.releaseView(view);
                    return CheckOutcome::fail(finding);
                }
                fired += (fired.empty() ? "" : ", ") + std::string([mode UTF8String]) + " " +
                         milliseconds(timer.interval) + " NSTimer: scheduled there";
                continue;
            }
            const auto found = after.find(ref);
            const uint64_t count = found == after.end() ? 0 : found->second - timer.firings;
            const auto expected = static_cast<uint64_t>(std::floor(span / timer.interval));
            if (count + 1 < expected || count > expected + 1) {
                unit.releaseView(view);
                return CheckOutcome::fail(
                    "a " + milliseconds(timer.interval) + " timer of the bundle fired " +
                    std::to_string(count) + " times in " + milliseconds(span) + " of " +
                    [mode UTF8String] + " run by the Foundation loop, not " +
                    std::to_string(expected) + " (scheduled in: " + describeTimers({timer}) + ")");
            }
            fired += (fired.empty() ? "" : ", ") + std::string([mode UTF8String]) + " " +
                     milliseconds(timer.interval) + ": " + std::to_string(count) + " of " +
                     std::to_string(expected);
        }
    }
    unit.releaseView(view);
    if (fired.empty())
        return CheckOutcome::pass("the view keeps no repeating timer on the loop");
    return CheckOutcome::pass("firings in " + milliseconds(span) +
                              " run by the Foundation loop (timer: fired of expected): " + fired);
}

CheckOutcome checkHostResize(CheckedUnit& unit) {
    std::string error;
    NSView* view = unit.requestView(error);
    if (view == nil)
        return CheckOutcome::fail(error);
    const CFTimeInterval period = unit.longestPeriod(kPeriodWithoutTimers);
    unit.run(kSettlePeriods * period);
    const NSRect fitted = [view frame];

    uint64_t changes = 0;
    const FrameObserver watch(view, [&changes](const void*, const Box&) { ++changes; });
    NSView* content = unit.contentView();
    const NSSize size = [content frame].size;
    [content setFrameSize:NSMakeSize(size.width + 120, size.height + 80)];
    const NSRect autoresized = [view frame];
    unit.run(2 * period);
    const NSRect back = [view frame];
    const uint64_t changesToFit = changes;
    unit.run(kWatchedPeriods * period);
    const uint64_t laterChanges = changes - changesToFit;
    unit.releaseView(view);

    if (!NSEqualRects(back, fitted))
        return CheckOutcome::fail("two periods (" + milliseconds(2 * period) +
                                  ") after the host's resize the frame is " + textOf(back) +
                                  ", not " + textOf(fitted));
    if (laterChanges > kMostChangesWhileWatched)
        return CheckOutcome::fail(
            std::to_string(laterChanges) + " frame change(s) in the " +
            std::to_string(kWatchedPeriods) + " periods after the fit (at most " +
            std::to_string(kMostChangesWhileWatched) + "): the view fights the host's layout");
    return CheckOutcome::pass("autoresized to " + textOf(autoresized) + ", back at " +
                              textOf(fitted) + " within " + milliseconds(2 * period) + "; " +
                              std::to_string(laterChanges) + " frame change(s) in the " +
                              std::to_string(kWatchedPeriods) + " periods after");
}
