// The checks of a view's life: made, shown, and let go in the orders and at the moments
// real hosts let go of views. Each ends by asking whether the bundle left a timer behind.
#import "Checks.h"

namespace {

CFTimeInterval settleTime(const CheckedUnit& unit) {
    return kSettlePeriods * unit.longestPeriod(kPeriodWithoutTimers);
}

CheckOutcome passUnlessTimersLeft(const CheckedUnit& unit, const std::string& passed) {
    std::string left;
    return noBundleTimerLeft(unit, left) ? CheckOutcome::pass(passed) : CheckOutcome::fail(left);
}

// Two views of the unit, or none (the first let go again) and the reason in `error`.
bool requestTwoViews(CheckedUnit& unit, NSView*& first, NSView*& second, std::string& error) {
    first = unit.requestView(error);
    second = first != nil ? unit.requestView(error) : nil;
    if (second == nil && first != nil)
        unit.releaseView(first);
    return second != nil;
}

// A one-shot timer of the host's whose callout runs `action` once.
template <typename Action> void afterDelay(CFTimeInterval seconds, Action& action) {
    CFRunLoopTimerContext context = {0, &action, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
        kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0,
        [](CFRunLoopTimerRef, void* info) { (*static_cast<Action*>(info))(); }, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    CFRelease(timer);
}

} // namespace

CheckOutcome checkAttachRelease(CheckedUnit& unit) {
    std::string error;
    NSView* view = unit.requestView(error);
    if (view == nil)
        return CheckOutcome::fail(error);
    unit.run(settleTime(unit));
    const std::vector<BundleTimer> shown = unit.bundleTimers();
    const CFTimeInterval settle = settleTime(unit);
    unit.releaseView(view);
    std::string left;
    if (!noBundleTimerLeft(unit, left))
        return CheckOutcome::fail("after release: " + left);
    unit.run(settle);
    if (!noBundleTimerLeft(unit, left))
        return CheckOutcome::fail("after release and a run of the loop: " + left);
    return CheckOutcome::pass(
        "while shown: " + (shown.empty() ? std::string("no timer") : describeTimers(shown)) +
        "; after release none left on the loop, nor after it ran on");
}

CheckOutcome checkTwoViews(CheckedUnit& unit) {
    for (const bool firstMadeGoesFirst : {true, false}) {
        std::string error;
        if (!firstMadeGoesFirst && !unit.renewUnit(error))
            return CheckOutcome::fail(error);
        NSView* first = nil;
        NSView* second = nil;
        if (!requestTwoViews(unit, first, second, error))
            return CheckOutcome::fail(error);
        const CFTimeInterval settle = settleTime(unit);
        unit.run(settle);
        unit.releaseView(firstMadeGoesFirst ? first : second);
        unit.run(settle);
        unit.releaseView(firstMadeGoesFirst ? second : first);
        unit.run(settle);
        std::string left;
        if (!noBundleTimerLeft(unit, left))
            return CheckOutcome::fail(std::string(firstMadeGoesFirst ? "first made released first"
                                                                     : "last made released first") +
                                      ": " + left);
    }
    return CheckOutcome::pass("released in both orders with the loop running between: no "
                              "exception, no timer of the bundle left");
}

CheckOutcome checkOutlivesUnit(CheckedUnit& unit) {
    std::string error;
    NSView* first = nil;
    NSView* second = nil;
    if (!requestTwoViews(unit, first, second, error))
        return CheckOutcome::fail(error);
    const CFTimeInterval settle = settleTime(unit);
    unit.run(settle);
    unit.disposeUnit();
    unit.run(settle);
    unit.releaseView(first);
    unit.releaseView(second);
    unit.run(settle);
    return passUnlessTimersLeft(unit, "two views lived on and ran without their audio unit, "
                                      "then went: no timer of the bundle left");
}

CheckOutcome checkLatePool(CheckedUnit& unit) {
    std::string error;
    NSView* first = nil;
    NSView* second = nil;
    if (!requestTwoViews(unit, first, second, error))
        return CheckOutcome::fail(error);
    const CFTimeInterval settle = settleTime(unit);
    unit.run(settle);
    // The host's last references go to a pool that outlives the audio unit.
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    for (NSView* view : {first, second}) {
        unit.takeOut(view);
        [view autorelease];
    }
    unit.disposeUnit();
    [pool drain];
    unit.run(settle);
    return passUnlessTimersLeft(unit, "two views let go by a pool drained after the audio unit "
                                      "was disposed: no timer of the bundle left");
}

CheckOutcome checkNestedRun(CheckedUnit& unit) {
    std::string error;
    NSView* view = unit.requestView(error);
    if (view == nil)
        return CheckOutcome::fail(error);
    const CFTimeInterval period = unit.longestPeriod(kPeriodWithoutTimers);
    bool released = false;
    auto release = [&] {
        unit.releaseView(view);
        released = true;
    };
    // A callout of the host's runs the loop again, as a modal session would; the view goes
    // from inside that run, and the run goes on for a while after.
    auto nestedRun = [&] {
        afterDelay(2 * period, release);
        unit.run(kSettlePeriods * period);
    };
    afterDelay(period, nestedRun);
    unit.run(3 * kSettlePeriods * period);
    if (!released) {
        unit.releaseView(view);
        return CheckOutcome::fail("the nested run never reached the release: a callout of the "
                                  "bundle stopped the loop");
    }
    return passUnlessTimersLeft(unit, "released from inside a nested run started by a callout: "
                                      "no timer of the bundle left");
}

CheckOutcome checkRequestInCallout(CheckedUnit& unit) {
    std::string error;
    NSView* first = unit.requestView(error);
    if (first == nil)
        return CheckOutcome::fail(error);
    const CFTimeInterval period = unit.longestPeriod(kPeriodWithoutTimers);
    NSView* second = nil;
    bool called = false;
    auto swap = [&] {
        called = true;
        second = unit.requestView(error);
        unit.releaseView(first);
    };
    afterDelay(period, swap);
    unit.run(kSettlePeriods * period);
    if (!called) {
        unit.releaseView(first);
        return CheckOutcome::fail("the host's callout never ran: a callout of the bundle "
                                  "stopped the loop");
    }
    if (second == nil)
        return CheckOutcome::fail("request from inside a callout: " + error);
    const std::vector<BundleTimer> shown = unit.bundleTimers();
    unit.releaseView(second);
    unit.run(kSettlePeriods * period);
    return passUnlessTimersLeft(
        unit, "a view made and another released inside a callout; the new one kept " +
                  (shown.empty() ? std::string("no timer") : describeTimers(shown)) +
                  "; after its release no timer of the bundle left");
}
