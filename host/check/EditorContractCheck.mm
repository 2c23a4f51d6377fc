// What the view does to the component's editor, seen from the component's side: the one
// check that needs the component's help, through the editor monitor every component built
// with the SDK answers. Without it the check cannot tell, and says so.
#import "Checks.h"

#include "EditorMonitor.h"

#include <map>

namespace {

std::string countText(uint64_t count) {
    return count == 1 ? "once" : std::to_string(count) + " times";
}

std::string millisecondsText(CFTimeInterval seconds) {
    return std::to_string(static_cast<long long>(seconds * 1000 + 0.5)) + " ms";
}

// The timer of the bundle that fired exactly as often as the editor was idled: the pump.
const BundleTimer* pumpAmong(const std::vector<BundleTimer>& before,
                             const std::vector<BundleTimer>& after, uint64_t idles,
                             std::string& firings) {
    std::map<CFRunLoopTimerRef, uint64_t> fired;
    for (const BundleTimer& timer : before)
        fired[timer.timer] = timer.firings;
    const BundleTimer* pump = nullptr;
    for (const BundleTimer& timer : after) {
        const uint64_t count = timer.firings - fired[timer.timer];
        firings += (firings.empty() ? "" : ", ") + millisecondsText(timer.interval) + ": " +
                   std::to_string(count);
        if (count == idles && pump == nullptr)
            pump = &timer;
    }
    return pump;
}

} // namespace

CheckOutcome checkEditorContract(CheckedUnit& unit) {
    const AUWrapEditorMonitor* monitor = findEditorMonitor(unit.audioUnit());
    if (monitor == nullptr)
        return CheckOutcome::undecided(
            "the component answers no editor monitor (property " +
            std::to_string(kAUWrapEditorMonitorProperty) +
            "), so what the view did to its editor cannot be seen; a component built on the "
            "SDK's plumbing (AUWrap/Effect.h) answers it");
    const uint64_t opensBefore = monitor->openCalls;
    std::string error;
    NSView* view = unit.requestView(error);
    if (view == nil)
        return CheckOutcome::fail(error);
    const uint64_t opens = monitor->openCalls - opensBefore;
    const bool parentIsView = monitor->lastOpenParent == static_cast<void*>(view);
    if (opens != 1 || !parentIsView) {
        unit.releaseView(view);
        return CheckOutcome::fail(
            opens != 1 ? "a view attached opened the editor " + countText(opens) + ", not once"
                       : "the editor was opened with a parent other than the view");
    }

    const CFTimeInterval settle = kSettlePeriods * unit.longestPeriod(kPeriodWithoutTimers);
    const std::vector<BundleTimer> before = unit.bundleTimers();
    const uint64_t idlesBefore = monitor->idleCalls;
    unit.run(settle);
    const uint64_t idles = monitor->idleCalls - idlesBefore;
    const std::vector<BundleTimer> after = unit.bundleTimers();
    std::string firings;
    const BundleTimer* pump = pumpAmong(before, after, idles, firings);
    if (idles == 0 || pump == nullptr) {
        unit.releaseView(view);
        return CheckOutcome::fail("idled " + countText(idles) + " in " + millisecondsText(settle) +
                                  " while the bundle's timers fired " +
                                  (firings.empty() ? std::string("not at all") : firings));
    }
    const CFTimeInterval pumpPeriod = pump->interval;

    const uint64_t closesBefore = monitor->closeCalls;
    unit.releaseView(view);
    const uint64_t closes = monitor->closeCalls - closesBefore;
    if (closes != 1)
        return CheckOutcome::fail("when the view went the editor was closed " + countText(closes) +
                                  ", not once");
    const uint64_t idlesAtRelease = monitor->idleCalls;
    unit.run(settle);
    if (monitor->idleCalls != idlesAtRelease)
        return CheckOutcome::fail("idled " + countText(monitor->idleCalls - idlesAtRelease) +
                                  " after its view went");
    return CheckOutcome::pass("opened once with the view as parent; idled " + countText(idles) +
                              " in " + millisecondsText(settle) + ", once per firing of the " +
                              millisecondsText(pumpPeriod) +
                              " pump; closed once when the view went, and idled no more");
}
