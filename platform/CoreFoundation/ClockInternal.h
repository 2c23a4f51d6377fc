// The clocks behind absolute time and run-loop scheduling. Internal.
//
// Scheduling runs on CLOCK_MONOTONIC in integer nanoseconds, so that setting the wall clock
// moves no timer; absolute dates are converted when a timer is scheduled and converted back
// when one is read. While the manual clock is installed both readings come from it instead.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>

namespace auwrap::cf::clock {

inline constexpr CFTimeInterval kSecondsFrom1970To2001 = 978307200.0;

/// Converted dates are clamped to this distance from now (about 73 years), so that
/// "distant" dates, infinities and NaN (taken as the far future) stay representable and
/// leave room for the arithmetic done on them.
inline constexpr int64_t kMaxSpanNs = int64_t{1} << 61;

/// Whether the manual clock is installed (ManualClock.cpp keeps it).
inline std::atomic<bool> manualClockInstalled{false};

/// The scheduling clock while the manual clock is installed.
int64_t manualNow();

/// CLOCK_MONOTONIC in nanoseconds.
inline int64_t realMonotonicNow() {
    timespec reading{};
    clock_gettime(CLOCK_MONOTONIC, &reading);
    return int64_t{reading.tv_sec} * 1'000'000'000 + reading.tv_nsec;
}

/// Nanoseconds on the scheduling clock. Inline, the real clock first: the loop reads it after
/// every callout.
inline int64_t now() {
    if (manualClockInstalled.load(std::memory_order_acquire)) [[unlikely]]
        return manualNow();
    return realMonotonicNow();
}

/// Seconds since 2001-01-01 00:00:00 UTC.
CFAbsoluteTime absoluteNow();
/// The point on the scheduling clock that corresponds to `date`, rounded up: whatever is
/// scheduled for it cannot run before the date. `now` receives the scheduling clock's
/// reading that the conversion was made against, saving the caller another read.
int64_t fromAbsolute(CFAbsoluteTime date, int64_t& now);
/// The absolute date of a point on the scheduling clock.
CFAbsoluteTime toAbsolute(int64_t ns);
/// `seconds` as nanoseconds, rounded up and clamped to +-kMaxSpanNs (NaN: the maximum).
int64_t spanFromSeconds(CFTimeInterval seconds);

/// What the manual clock reads: the real clocks at install plus the manual time since.
struct ManualReading {
    int64_t monotonicAtInstall;
    CFAbsoluteTime absoluteAtInstall;
    int64_t elapsedNs;
};

/// The manual clock's reading while it is installed.
std::optional<ManualReading> readManualClock();
/// What a run loop does instead of sleeping while the manual clock is installed: moves
/// manual time forward to the scheduling-clock point `ns` (never back).
void advanceManualClockTo(int64_t ns);

} // namespace auwrap::cf::clock
