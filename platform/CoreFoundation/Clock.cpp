#include "ClockInternal.h"

#include <cmath>
#include <ctime>

namespace auwrap::cf::clock {

namespace {

CFAbsoluteTime realAbsoluteNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds first, so the subtraction loses nothing to rounding.
    return static_cast<CFAbsoluteTime>(now.tv_sec - static_cast<time_t>(kSecondsFrom1970To2001)) +
           static_cast<CFAbsoluteTime>(now.tv_nsec) * 1e-9;
}

} // namespace

int64_t spanFromSeconds(CFTimeInterval seconds) {
    constexpr double kMaxSpanSeconds = static_cast<double>(kMaxSpanNs) * 1e-9;
    if (!(seconds < kMaxSpanSeconds))
        return kMaxSpanNs;
    if (seconds <= -kMaxSpanSeconds)
        return -kMaxSpanNs;
    return static_cast<int64_t>(std::ceil(seconds * 1e9));
}

CFAbsoluteTime absoluteNow() {
    if (const auto manual = readManualClock())
        return manual->absoluteAtInstall + static_cast<double>(manual->elapsedNs) * 1e-9;
    return realAbsoluteNow();
}

// On the manual clock both conversions go through the install point, which never moves:
// converting a date, and a date read back, gives the same result every time.
int64_t fromAbsolute(CFAbsoluteTime date, int64_t& now) {
    if (const auto manual = readManualClock()) {
        now = manual->monotonicAtInstall + manual->elapsedNs;
        return manual->monotonicAtInstall + spanFromSeconds(date - manual->absoluteAtInstall);
    }
    now = realMonotonicNow();
    return now + spanFromSeconds(date - realAbsoluteNow());
}

CFAbsoluteTime toAbsolute(int64_t ns) {
    if (const auto manual = readManualClock())
        return manual->absoluteAtInstall +
               static_cast<double>(ns - manual->monotonicAtInstall) * 1e-9;
    const int64_t monotonicNow = realMonotonicNow();
    return realAbsoluteNow() + static_cast<double>(ns - monotonicNow) * 1e-9;
}

} // namespace auwrap::cf::clock
