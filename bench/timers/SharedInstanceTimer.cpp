// The shared 10 ms instance timer with 1,000 instances registered through its public
// calls, ticked by the run loop on the manual clock (each run jumps from tick to tick, so
// nothing sleeps), against the floor of a bare loop that makes the same 1,000 virtual
// calls per tick. The figure is time per instance per tick; the run loop's own cost of a
// tick is shared by the 1,000 instances, as it is in a host. Ours must stay within 1.5 x
// the bare loop.
#include "Clocks.h"
#include "CountingInstance.h"
#include "Families.h"
#include "Row.h"

#include <AUWrap/GlobalTimer.h>
#include <AUWrapPlatform/ManualClock.h>
#include <CoreFoundation/CoreFoundation.h>

namespace {

constexpr int64_t kInstances = 1000;
constexpr double kTickSeconds = 0.01;
constexpr double kLimitOverBareLoop = 1.5;

struct TickFigures {
    double nsPerInstanceTick;
    int64_t ticks;
    bool everyInstanceTickedAlike;
};

TickFigures checked(const std::vector<CountingInstance>& instances, int64_t cpuNs) {
    const int64_t ticks = instances.front().ticks;
    bool alike = ticks > 0;
    for (const CountingInstance& instance : instances)
        alike = alike && instance.ticks == ticks;
    return {static_cast<double>(cpuNs) / static_cast<double>(ticks * kInstances), ticks, alike};
}

TickFigures sharedTimerOnce(int64_t ticks) {
    std::vector<CountingInstance> instances(kInstances);
    AUWrapManualClockInstall();
    for (CountingInstance& instance : instances)
        GlobalTimer_AddInstance(&instance);
    // The first tick is due at once, then one every 10 ms: stop short of tick `ticks + 1`.
    const double seconds = kTickSeconds * (static_cast<double>(ticks) - 0.5);
    const int64_t start = processCpuNs();
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false);
    const int64_t cpu = processCpuNs() - start;
    for (CountingInstance& instance : instances)
        GlobalTimer_RemoveInstance(&instance);
    AUWrapManualClockUninstall();
    return checked(instances, cpu);
}

TickFigures bareLoopOnce(int64_t ticks) {
    std::vector<CountingInstance> instances(kInstances);
    std::vector<PlugBase*> registered;
    for (CountingInstance& instance : instances)
        registered.push_back(&instance);
    const int64_t start = processCpuNs();
    for (int64_t tick = 0; tick < ticks; ++tick) {
        for (PlugBase* instance : registered)
            instance->onGlobalTimer();
    }
    return checked(instances, processCpuNs() - start);
}

void emitRow(const char* library, Role role, TickFigures (*once)(int64_t), int64_t ticks,
             const RunSettings& settings) {
    if (!beginCase(settings, "shared instance timer: " + std::string(library)))
        return;
    std::vector<double> perInstanceTick;
    Row row;
    for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
        const TickFigures figures = once(ticks);
        perInstanceTick.push_back(figures.nsPerInstanceTick);
        if (!figures.everyInstanceTickedAlike || figures.ticks != ticks) {
            row.valid = false;
            row.problem = "instances ticked unevenly or " + std::to_string(figures.ticks) +
                          " ticks of " + std::to_string(ticks);
        }
    }
    row.measure = "shared instance timer: per instance per tick";
    row.size = withThousands(kInstances) + " instances";
    row.library = library;
    row.role = role;
    row.unit = "ns, CPU";
    row.value = median(perInstanceTick);
    row.limitOverFloor = kLimitOverBareLoop;
    row.details = {{"ticks", ticks}, {"repetitions", settings.repetitions}};
    emit(row);
}

} // namespace

void measureSharedInstanceTimer(const RunSettings& settings) {
    const int64_t ticks = settings.pick(100'000, 5'000);
    emitRow("ours", Role::Ours, &sharedTimerOnce, ticks, settings);
    emitRow("bare loop", Role::Floor, &bareLoopOnce, ticks, settings);
}
