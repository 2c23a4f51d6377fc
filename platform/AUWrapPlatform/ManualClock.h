// A clock for tests and benchmarks: exact, instant, and under the caller's control.
//
// Not part of the portable framework surface; product code never includes it.
// While installed, CFAbsoluteTimeGetCurrent and every run loop's scheduling read the
// manual clock, and a run loop that would sleep jumps the clock to the point it would
// have woken at (the earliest due timer or the run's deadline) instead. Install it before
// making timers and uninstall it after they are gone: a timer's due point is kept on
// whichever clock was in force when it was scheduled.
#pragma once

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

/// Freezes time at its current reading; from here on it moves only when told to.
CF_EXPORT void AUWrapManualClockInstall(void);
/// Returns to the real clocks.
CF_EXPORT void AUWrapManualClockUninstall(void);
CF_EXPORT Boolean AUWrapManualClockIsInstalled(void);
/// Moves manual time forward by `seconds` (negative values are ignored).
CF_EXPORT void AUWrapManualClockAdvance(CFTimeInterval seconds);
/// Seconds of manual time that have passed since the clock was installed.
CF_EXPORT CFTimeInterval AUWrapManualClockElapsed(void);

CF_EXTERN_C_END
