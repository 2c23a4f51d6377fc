// Add and remove among N: schedule one timer far in the future and take it off again,
// with N idle timers already scheduled (an hour away, one millisecond apart), so the cost
// of keeping the queue in order at that size shows. The loop never runs.
#include "Clocks.h"
#include "Families.h"
#include "Row.h"

namespace {

constexpr double kIdleSeconds = 3600;

void Never(void*) {}

} // namespace

void measureAddRemoveAmongN(const RunSettings& settings) {
    const int64_t times = settings.pick(300'000, 30'000);
    for (const int64_t timers : {100, 10'000, 100'000}) {
        for (const ComparedLoop& compared : comparedLoops()) {
            Row row;
            row.measure = "add + remove among N";
            row.size = withThousands(timers) + " timers";
            row.library = compared.library;
            row.role = compared.ours ? Role::Ours : Role::Peer;
            row.unit = "ns/pair, CPU";
            if (!beginCase(settings, row.measure + ", " + row.size + ": " + row.library))
                continue;
            std::vector<double> perPair;
            for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
                const std::unique_ptr<TimerLoop> loop = compared.make();
                for (int64_t i = 0; i < timers; ++i)
                    loop->addRepeating(kIdleSeconds + 1e-3 * static_cast<double>(i), &Never,
                                       nullptr);
                const int64_t start = processCpuNs();
                loop->addAndRemove(times);
                perPair.push_back(static_cast<double>(processCpuNs() - start) /
                                  static_cast<double>(times));
            }
            row.value = median(perPair);
            row.details = {{"pairs", times}, {"repetitions", settings.repetitions}};
            emit(row);
        }
    }
}
