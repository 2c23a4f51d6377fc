// Many views made and let go one after another: what a whole cycle (request, nib load,
// attach, the loop's period, release) costs in time and keeps in memory. A bare load of an
// interface document is measured beside it, for comparison: GNUstep's XML loader keeps the
// parsed document of every load, so a bundle that ships its nib as a .xib keeps that much
// per view whatever its own code does, and the figure shows it.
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
#include <ctime>

namespace {

constexpr int kCycles = 1000;
// First loads fill caches of the platform's (classes, strings, the loader's tables), which
// are no one's per-cycle cost.
constexpr int kWarmUpCycles = 50;
// What a whole cycle may keep. A cycle that gives back everything it made shows a few
// bytes at most (resident memory moves by pages, and the allocator's arenas by more);
// anything kept per view, however small, adds up over a day of editors opened and closed.
constexpr double kMostBytesPerCycle = 1024;

// Views of the bundle's classes alive now, counted by GNUstep's allocation statistics.
int liveBundleViews(const BundleBinary& binary) {
    const int count = objc_getClassList(nullptr, 0);
    std::vector<Class> classes(static_cast<size_t>(count));
    objc_getClassList(classes.data(), count);
    int live = 0;
    for (Class cls : classes)
        if (binary.holds(reinterpret_cast<const void*>(cls)) &&
            [cls isSubclassOfClass:[NSView class]])
            live += GSDebugAllocationCount(cls);
    return live;
}

bool cycle(CheckedUnit& unit, CFTimeInterval period, std::string& error) {
    NSView* view = unit.requestView(error);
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

// What the measured cycles cost, and what they left behind.
struct CycleCost {
    double seconds = 0;
    double cpuSeconds = 0;
    double bytes = 0;
    int liveViews = 0;
    std::vector<BundleTimer> timersLeft;
};

// Warm-up cycles first, then the measured ones; the figures are per cycle.
bool measureCycles(CheckedUnit& unit, CFTimeInterval period, CycleCost& cost, std::string& error) {
    for (int index = 0; index < kWarmUpCycles; ++index)
        if (!cycle(unit, period, error))
            return false;
    const uint64_t memoryBefore = memoryInUse();
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    for (int index = 0; index < kCycles; ++index)
        if (!cycle(unit, period, error)) {
            error = "cycle " + std::to_string(index + 1) + ": " + error;
            return false;
        }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The wall time of a cycle moves with whatever else the machine runs; the processor time
    // the process spent on it far less.
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    cost.bytes = perCycle(memoryBefore, memoryInUse());
    cost.seconds = elapsed.count() / kCycles;
    cost.cpuSeconds = cpuSeconds / kCycles;
    cost.liveViews = liveBundleViews(unit.bundleBinary());
    cost.timersLeft = unit.bundleTimers();
    return true;
}

// The bytes a bare load of an interface document keeps, per load.
bool measureBareNibLoads(BareNib& bareNib, double& nibBytes) {
    for (int index = 0; index < kWarmUpCycles; ++index)
        if (!bareNib.load())
            return false;
    const uint64_t memoryBefore = memoryInUse();
    for (int index = 0; index < kCycles; ++index)
        bareNib.load();
    nibBytes = perCycle(memoryBefore, memoryInUse());
    return true;
}

CheckOutcome judgeCycles(const CycleCost& cost, double nibBytes) {
    CheckOutcome outcome;
    outcome.figures = {{"cycles", kCycles},
                       {"seconds_per_cycle", cost.seconds},
                       {"cpu_seconds_per_cycle", cost.cpuSeconds},
                       {"memory", memoryInUseKind()},
                       {"bytes_per_cycle", cost.bytes},
                       {"bytes_per_cycle_limit", kMostBytesPerCycle},
                       {"bytes_per_bare_nib_load", nibBytes},
                       {"views_left", cost.liveViews},
                       {"timers_left", cost.timersLeft.size()}};
    char timing[64];
    std::snprintf(timing, sizeof(timing), "%.3f ms (%.3f ms of processor time)",
                  cost.seconds * 1000.0, cost.cpuSeconds * 1000.0);
    const std::string costs = std::to_string(kCycles) + " cycles, " + timing + " and " +
                              bytes(cost.bytes) + " " + memoryInUseKind() + " per cycle, at most " +
                              bytes(kMostBytesPerCycle) + " (a bare .xib load: " + bytes(nibBytes) +
                              ")";
    if (cost.liveViews > 0)
        outcome.detail = std::to_string(cost.liveViews) +
                         " view(s) of the bundle's classes alive after the cycles; " + costs;
    else if (!cost.timersLeft.empty())
        outcome.detail = std::to_string(cost.timersLeft.size()) + " timer(s) of the bundle left (" +
                         describeTimers(cost.timersLeft) + "); " + costs;
    else if (cost.bytes > kMostBytesPerCycle)
        outcome.detail = "a cycle keeps too much: " + costs +
                         (cost.bytes >= nibBytes / 2 ? "; a nib shipped as a .xib keeps about "
                                                       "the bare load's figure per view: "
                                                       "ship it compiled"
                                                     : "");
    else {
        outcome.passed = true;
        outcome.detail = "no view or timer of the bundle left; " + costs;
    }
    return outcome;
}

} // namespace

CheckOutcome checkCycles(CheckedUnit& unit) {
    GSDebugAllocationActive(YES);
    std::string error;
    BareNib bareNib;
    if (!bareNib.write(error))
        return CheckOutcome::fail(error);
    // One pump period per cycle, so that every cycle sees its view's timers fire.
    NSView* probe = unit.requestView(error);
    if (probe == nil)
        return CheckOutcome::fail(error);
    const CFTimeInterval period = unit.longestPeriod(kPeriodWithoutTimers);
    unit.releaseView(probe);

    CycleCost cost;
    if (!measureCycles(unit, period, cost, error))
        return CheckOutcome::fail(error);
    double nibBytes = 0;
    if (!measureBareNibLoads(bareNib, nibBytes))
        return CheckOutcome::fail("the platform's loader refused a bare nib");
    return judgeCycles(cost, nibBytes);
}
