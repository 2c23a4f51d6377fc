// The manual clock: frozen at install, moved only by Advance and by run loops that would
// otherwise sleep. Tests drive it from one thread; the atomics only keep a stray reader on
// another thread (a logger reading the date, say) free of data races.
#include "ClockInternal.h"

#include <AUWrapPlatform/ManualClock.h>

#include <atomic>
#include <limits>

namespace auwrap::cf::clock {

namespace {

std::atomic<int64_t> gMonotonicAtInstall{0};
std::atomic<CFAbsoluteTime> gAbsoluteAtInstall{0.0};
std::atomic<int64_t> gElapsedNs{0};

} // namespace

std::optional<ManualReading> readManualClock() {
    if (!manualClockInstalled.load(std::memory_order_acquire))
        return std::nullopt;
    return ManualReading{gMonotonicAtInstall.load(std::memory_order_relaxed),
                         gAbsoluteAtInstall.load(std::memory_order_relaxed),
                         gElapsedNs.load(std::memory_order_relaxed)};
}

int64_t manualNow() {
    return gMonotonicAtInstall.load(std::memory_order_relaxed) +
           gElapsedNs.load(std::memory_order_relaxed);
}

void advanceManualClockTo(int64_t ns) {
    const int64_t elapsed = ns - gMonotonicAtInstall.load(std::memory_order_relaxed);
    if (elapsed > gElapsedNs.load(std::memory_order_relaxed))
        gElapsedNs.store(elapsed, std::memory_order_relaxed);
}

} // namespace auwrap::cf::clock

using namespace auwrap::cf::clock;

void AUWrapManualClockInstall(void) {
    if (manualClockInstalled.load(std::memory_order_acquire))
        return;
    // Read the real clocks before the switch: from here on now() and absoluteNow() answer
    // from these readings.
    const int64_t monotonic = now();
    const CFAbsoluteTime absolute = absoluteNow();
    gMonotonicAtInstall.store(monotonic, std::memory_order_relaxed);
    gAbsoluteAtInstall.store(absolute, std::memory_order_relaxed);
    gElapsedNs.store(0, std::memory_order_relaxed);
    manualClockInstalled.store(true, std::memory_order_release);
}

void AUWrapManualClockUninstall(void) {
    manualClockInstalled.store(false, std::memory_order_release);
}

Boolean AUWrapManualClockIsInstalled(void) {
    return manualClockInstalled.load(std::memory_order_acquire);
}

void AUWrapManualClockAdvance(CFTimeInterval seconds) {
    if (!manualClockInstalled.load(std::memory_order_acquire) || !(seconds > 0))
        return;
    const int64_t elapsed = gElapsedNs.load(std::memory_order_relaxed);
    const int64_t step = spanFromSeconds(seconds);
    // Saturate rather than wrap: a clock that reached the end of time stays there.
    const int64_t room = std::numeric_limits<int64_t>::max() -
                         gMonotonicAtInstall.load(std::memory_order_relaxed) - elapsed;
    gElapsedNs.store(elapsed + (step < room ? step : room), std::memory_order_relaxed);
}

CFTimeInterval AUWrapManualClockElapsed(void) {
    if (!manualClockInstalled.load(std::memory_order_acquire))
        return 0;
    return static_cast<double>(gElapsedNs.load(std::memory_order_relaxed)) * 1e-9;
}
