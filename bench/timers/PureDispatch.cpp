// Pure dispatch: the cost per firing of a loop's own bookkeeping when every timer is kept
// due, so that no sleep is ever measured. N timers are always due (TimerLoop::addAlwaysDue:
// each library re-arms a fired timer for the nearest later point it can express); the loop
// fires them back to back: take the earliest, run its callback, put it back.
//
// The first N firings warm up; the clocks start at the N-th callback and stop in the
// callback that completes the measured count, so setting up and taking down N timers is
// not measured, and neither is what a loop does after it was told to stop. Every measured
// firing is counted in its callback, per timer: a run whose count is short, or in which
// some timer never fired, is marked invalid. The loop's sleeps while measuring (voluntary
// context switches) are noted too: there should be none.
//
// Under callgrind (scripts/bench-callgrind, which starts it with collection off) only the
// measured firings are counted.
#include "Clocks.h"
#include "Families.h"
#include "Row.h"

#include <valgrind/callgrind.h>

#include <cstdint>
#include <vector>

namespace {

struct DispatchRun {
    TimerLoop* loop = nullptr;
    int64_t warmUp = 0;
    int64_t measured = 0;
    int64_t callbacks = 0;
    int64_t startCpuNs = 0;
    int64_t startWallNs = 0;
    int64_t cpuNs = 0;
    int64_t wallNs = 0;
    Usage startUsage;
    int64_t sleeps = 0;
    std::vector<int64_t> firingsPerTimer;
};

struct DispatchSlot {
    DispatchRun* run;
    size_t index;
};

void Fired(void* info) {
    auto* slot = static_cast<DispatchSlot*>(info);
    DispatchRun& run = *slot->run;
    const int64_t end = run.warmUp + run.measured;
    if (run.callbacks == end)
        return; // told to stop; the loop is finishing its iteration
    ++run.callbacks;
    if (run.callbacks == run.warmUp) {
        CALLGRIND_TOGGLE_COLLECT;
        run.startUsage = Usage::now();
        run.startCpuNs = processCpuNs();
        run.startWallNs = monotonicNs();
    } else if (run.callbacks > run.warmUp) {
        ++run.firingsPerTimer[slot->index];
        if (run.callbacks == end) {
            CALLGRIND_TOGGLE_COLLECT;
            run.cpuNs = processCpuNs() - run.startCpuNs;
            run.wallNs = monotonicNs() - run.startWallNs;
            run.sleeps = (Usage::now() - run.startUsage).sleeps;
            run.loop->stop();
        }
    }
}

struct DispatchResult {
    double cpuNsPerFiring;
    double wallNsPerFiring;
    int64_t firings;
    int64_t timersThatFired;
    int64_t sleeps;
};

DispatchResult dispatchOnce(TimerLoopMaker make, int64_t timers, int64_t measured) {
    const std::unique_ptr<TimerLoop> loop = make();
    DispatchRun run;
    run.loop = loop.get();
    run.warmUp = timers;
    run.measured = measured;
    run.firingsPerTimer.assign(static_cast<size_t>(timers), 0);
    std::vector<DispatchSlot> slots(static_cast<size_t>(timers));
    for (int64_t i = 0; i < timers; ++i) {
        slots[static_cast<size_t>(i)] = {&run, static_cast<size_t>(i)};
        loop->addAlwaysDue(i, timers, &Fired, &slots[static_cast<size_t>(i)]);
    }
    loop->runUntilStopped();
    int64_t fired = 0;
    int64_t timersThatFired = 0;
    for (int64_t count : run.firingsPerTimer) {
        fired += count;
        timersThatFired += count > 0 ? 1 : 0;
    }
    return {static_cast<double>(run.cpuNs) / static_cast<double>(measured),
            static_cast<double>(run.wallNs) / static_cast<double>(measured), fired, timersThatFired,
            run.sleeps};
}

void measure(const RunSettings& settings, const std::string& measureName,
             const ComparedLoop& compared, int64_t timers) {
    const int64_t sweeps =
        std::max<int64_t>(settings.pick(3, 1), settings.pick(300'000, 30'000) / timers);
    const int64_t measured = sweeps * timers;
    std::vector<double> cpu;
    std::vector<double> wall;
    int64_t sleeps = 0;
    Row row;
    row.measure = measureName;
    row.size = withThousands(timers) + " timers, " + withThousands(measured) + " firings";
    row.library = compared.library;
    row.role = compared.ours ? Role::Ours : Role::Peer;
    row.unit = "ns/firing, CPU";
    const std::string label = row.measure + ", " + row.size + ": " + row.library;
    if (!beginCase(settings, label))
        return;
    for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
        const DispatchResult result = dispatchOnce(compared.make, timers, measured);
        cpu.push_back(result.cpuNsPerFiring);
        wall.push_back(result.wallNsPerFiring);
        sleeps = std::max(sleeps, result.sleeps);
        if (result.firings != measured || result.timersThatFired != timers) {
            row.valid = false;
            row.problem = std::to_string(result.firings) + " of " + std::to_string(measured) +
                          " firings ran their callback, " + std::to_string(result.timersThatFired) +
                          " of " + std::to_string(timers) + " timers fired";
        }
    }
    row.value = median(cpu);
    row.details = {{"firings", measured},
                   {"wall_ns_per_firing", median(wall)},
                   {"most_sleeps_in_a_repetition", sleeps},
                   {"repetitions", settings.repetitions}};
    emit(row);
}

} // namespace

void measurePureDispatch(const RunSettings& settings) {
    for (const int64_t timers : {100, 10'000, 100'000}) {
        for (const ComparedLoop& compared : comparedLoops())
            measure(settings, "pure dispatch, real clock", compared, timers);
        measure(settings, "pure dispatch, manual clock",
                {"ours", &makeCFRunLoopTimersOnManualClock, true}, timers);
    }
}
