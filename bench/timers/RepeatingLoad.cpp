// Many 1 ms timers: N repeating timers with one phase (made together, each first due one
// millisecond from then: the only start every peer's API can express, since GLib's and
// libuv's timeouts are whole milliseconds), on the real clock, for a fixed time.
//
//   CPU per firing: user and system time of the process (getrusage) over firings.
//   delivered: firings over those scheduled (N timers x run time / 1 ms), in percent.
//   wake-ups: voluntary context switches of the process (ru_nvcsw): each is a sleep of
//       the loop that actually blocked. Timers of one phase ideally share one per period.
#include "Clocks.h"
#include "Families.h"
#include "Row.h"

#include <cmath>

namespace {

constexpr double kInterval = 1e-3;

void Count(void* info) {
    ++*static_cast<int64_t*>(info);
}

} // namespace

void measureRepeatingLoad(const RunSettings& settings) {
    const double seconds = settings.pick(2.0, 0.3);
    for (const int64_t timers : {100, 1000}) {
        const auto scheduled = static_cast<double>(timers) * seconds / kInterval;
        const std::string size = withThousands(timers) + " timers, " +
                                 (settings.quick ? "0.3 s, " : "2 s, ") +
                                 withThousands(std::llround(scheduled)) + " scheduled";
        for (const ComparedLoop& compared : comparedLoops()) {
            if (!beginCase(settings, "1 ms timers, " + size + ": " + std::string(compared.library)))
                continue;
            std::vector<double> cpuPerFiring;
            std::vector<double> delivered;
            std::vector<double> wakeUps;
            for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
                const std::unique_ptr<TimerLoop> loop = compared.make();
                int64_t firings = 0;
                for (int64_t i = 0; i < timers; ++i)
                    loop->addRepeating(kInterval, &Count, &firings);
                const Usage before = Usage::now();
                loop->runFor(seconds);
                const Usage used = Usage::now() - before;
                cpuPerFiring.push_back(static_cast<double>(used.cpuNs) /
                                       static_cast<double>(std::max<int64_t>(firings, 1)));
                delivered.push_back(100.0 * static_cast<double>(firings) / scheduled);
                wakeUps.push_back(static_cast<double>(used.sleeps));
            }
            Row row;
            row.size = size;
            row.library = compared.library;
            row.role = compared.ours ? Role::Ours : Role::Peer;
            row.details = {{"scheduled", scheduled}, {"repetitions", settings.repetitions}};

            row.measure = "1 ms timers: CPU per firing";
            row.unit = "ns/firing, user+sys";
            row.value = median(cpuPerFiring);
            emit(row);

            row.measure = "1 ms timers: firings delivered";
            row.unit = "% of scheduled";
            row.value = median(delivered);
            row.lowerIsBetter = false;
            emit(row);

            row.measure = "1 ms timers: wake-ups";
            row.unit = "sleeps (ru_nvcsw)";
            row.value = median(wakeUps);
            row.lowerIsBetter = true;
            emit(row);
        }
    }
}
