// Idle: one timer ten seconds away, the loop run for a while. A loop that sleeps until its
// deadline wakes once and uses next to no CPU; one that polls shows it here.
#include "Clocks.h"
#include "Families.h"
#include "Row.h"

namespace {

// Longer than either run (2 s or 0.3 s), so the timer never fires and only the loop's waiting is
// measured.
constexpr double kTimerSeconds = 10;

// The callback has nothing to do: the timer is not due within the run.
void Never(void*) {}

} // namespace

void measureIdle(const RunSettings& settings) {
    // The size text below must name the same span that pick chooses here.
    const double seconds = settings.pick(2.0, 0.3);
    const std::string size =
        "one timer 10 s away, run " + std::string(settings.quick ? "0.3 s" : "2 s");
    std::vector<ComparedLoop> loops = comparedLoops();
    // Ours is measured a second time, run through the Foundation loop.
    loops.push_back({"ours", &makeCFRunLoopTimersDrivenByFoundation, true});
    for (const ComparedLoop& compared : loops) {
        const bool driven = compared.make == &makeCFRunLoopTimersDrivenByFoundation;
        // The suffix keeps the two "ours" cases apart, as "idle: ours" and "idle: ours, driven by
        // NSRunLoop".
        const std::string label =
            std::string(compared.library) + (driven ? kDrivenByFoundation : "");
        if (!beginCase(settings, "idle: " + label))
            continue;
        std::vector<double> wakeUps;
        std::vector<double> cpuMicros;
        for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
            const std::unique_ptr<TimerLoop> loop = compared.make();
            loop->addRepeating(kTimerSeconds, &Never, nullptr);
            // Usage is read around runFor alone, so making the loop and adding its timer are not
            // counted.
            const Usage before = Usage::now();
            loop->runFor(seconds);
            const Usage used = Usage::now() - before;
            wakeUps.push_back(static_cast<double>(used.sleeps));
            // Nanoseconds to microseconds: 1500 ns becomes 1.5 us.
            cpuMicros.push_back(static_cast<double>(used.cpuNs) / 1000);
        }
        Row row;
        row.size = size + (driven ? kDrivenByFoundation : "");
        row.library = compared.library;
        row.role = compared.ours ? Role::Ours : Role::Peer;
        row.details = {{"repetitions", settings.repetitions}};

        row.measure = "idle: wake-ups";
        row.unit = "sleeps (ru_nvcsw)";
        row.value = median(wakeUps);
        emit(row);

        // The same row is reused, so only the measure, unit and value change.
        row.measure = "idle: CPU";
        row.unit = "us, user+sys";
        row.value = median(cpuMicros);
        emit(row);
    }
}
