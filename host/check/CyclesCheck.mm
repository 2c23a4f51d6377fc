// Many views made and let go one after another: what each costs in time and in memory,
// beside the cost of a bare nib load measured in the same process, since the platform's nib
// loader keeps memory of its own for every load (see cmake/lsan.supp).
#import "Checks.h"

#include "BareNib.h"
#include "MemoryInUse.h"

#import <Foundation/NSDebug.h>
#include <objc/runtime.h>

#ifdef NDEBUG
// GNUstep's header declares its allocation counts only for builds without NDEBUG; the
// library has them in every build.
extern "C" {
GS_EXPORT int GSDebugAllocationCount(Class c);
GS_EXPORT BOOL GSDebugAllocationActive(BOOL active);
}
#endif

#include <chrono>
#include <cstdio>

namespace {

constexpr int kCycles = 1000;
// First loads fill caches of the platform's (classes, strings, the loader's tables), which
// are no one's per-cycle cost.
constexpr int kWarmUpCycles = 50;
// What a bundle's own share of a cycle may keep. The bare nib is laid out like a view
// bundle's usual one (placeholders, an outlet, one view), yet the loader keeps the parsed
// document of each load, whose size follows the file's: a few hundred bytes either way are
// the nib's text, not the bundle's code.
constexpr double kMostBundleBytesPerCycle = 1024;

// Views of the bundle's classes alive now, counted by GNUstep's allocation statistics.
int liveBundleViews(const BundleBinary &binary) {
    const int count = objc_getClassList(nullptr, 0);
    std::vector<Class> classes(static_cast<size_t>(count));
    objc_getClassList(classes.data(), count);
    int live = 0;
    for (Class cls : classes)
        if (binary.holds(reinterpret_cast<const void *>(cls)) &&
            [cls isSubclassOfClass:[NSView class]])
            live += GSDebugAllocationCount(cls);
    return live;
}

bool cycle(CheckedUnit &unit, CFTimeInterval period, std::string &error) {
    NSView *view = unit.requestView(error);
    if (view == nil)
        return false;
    unit.run(period);
    unit.releaseView(view);
    return true;
}

double perCycle(uint64_t before, uint64_t after) {
    return (static_cast<double>(after) - static_cast<double>(before)) / kCycles;
}

std::string bytes(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.0f B", value);
    return text;
}

} // namespace

CheckOutcome checkCycles(CheckedUnit &unit) {
    GSDebugAllocationActive(YES);
    std::string error;
    BareNib bareNib;
    if (!bareNib.write(error))
        return CheckOutcome::fail(error);
    // One pump period per cycle, so that every cycle sees its view's timers fire.
    NSView *probe = unit.requestView(error);
    if (probe == nil)
        return CheckOutcome::fail(error);
    const CFTimeInterval period = unit.longestPeriod(kPeriodWithoutTimers);
    unit.releaseView(probe);

    for (int index = 0; index < kWarmUpCycles; ++index)
        if (!cycle(unit, period, error))
            return CheckOutcome::fail(error);
    const uint64_t memoryBefore = memoryInUse();
    const auto start = std::chrono::steady_clock::now();
    for (int index = 0; index < kCycles; ++index)
        if (!cycle(unit, period, error))
            return CheckOutcome::fail("cycle " + std::to_string(index + 1) + ": " + error);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double cycleBytes = perCycle(memoryBefore, memoryInUse());
    const int liveViews = liveBundleViews(unit.bundleBinary());
    const std::vector<BundleTimer> timersLeft = unit.bundleTimers();

    for (int index = 0; index < kWarmUpCycles; ++index)
        if (!bareNib.load())
            return CheckOutcome::fail("the platform's loader refused a bare nib");
    const uint64_t memoryBeforeNibs = memoryInUse();
    for (int index = 0; index < kCycles; ++index)
        bareNib.load();
    const double nibBytes = perCycle(memoryBeforeNibs, memoryInUse());
    const double bundleBytes = cycleBytes - nibBytes;

    CheckOutcome outcome;
    outcome.figures = {{"cycles", kCycles},
                       {"seconds_per_cycle", elapsed.count() / kCycles},
                       {"memory", memoryInUseKind()},
                       {"bytes_per_cycle", cycleBytes},
                       {"bytes_per_bare_nib_load", nibBytes},
                       {"bundle_bytes_per_cycle", bundleBytes},
                       {"bundle_bytes_per_cycle_limit", kMostBundleBytesPerCycle},
                       {"views_left", liveViews},
                       {"timers_left", timersLeft.size()}};
    char timing[64];
    std::snprintf(timing, sizeof(timing), "%.3f ms", elapsed.count() * 1000.0 / kCycles);
    const std::string costs = std::to_string(kCycles) + " cycles, " + timing + " and " +
                              bytes(cycleBytes) + " " + memoryInUseKind() +
                              " per cycle (a bare nib load: " + bytes(nibBytes) +
                              "; the bundle's share: " + bytes(bundleBytes) + ", at most " +
                              bytes(kMostBundleBytesPerCycle) + ")";
    if (liveViews > 0)
        outcome.detail = std::to_string(liveViews) +
                         " view(s) of the bundle's classes alive "
                         "after the cycles; " +
                         costs;
    else if (!timersLeft.empty())
        outcome.detail = std::to_string(timersLeft.size()) + " timer(s) of the bundle left (" +
                         describeTimers(timersLeft) + "); " + costs;
    else if (bundleBytes > kMostBundleBytesPerCycle)
        outcome.detail = "the bundle keeps too much: " + costs;
    else {
        outcome.passed = true;
        outcome.detail = "no view or timer of the bundle left; " + costs;
    }
    return outcome;
}
