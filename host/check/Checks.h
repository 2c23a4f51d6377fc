// The checks, each run in a process of its own (CheckInProcess.h) on a unit already opened.
// A check answers what it saw; a crash, an abort or a hang of the bundle ends the process
// and is reported by the checker instead.
#pragma once

#include "CheckOutcome.h"
#include "CheckedUnit.h"

/// How long a check lets the loop run, in periods of the bundle's slowest timer: long enough
/// for every timer of the bundle to fire a few times.
inline constexpr int kSettlePeriods = 5;
/// The period assumed for a bundle that keeps no timer on the loop.
inline constexpr CFTimeInterval kPeriodWithoutTimers = 0.1;

CheckOutcome checkAttachRelease(CheckedUnit& unit);
CheckOutcome checkTwoViews(CheckedUnit& unit);
CheckOutcome checkOutlivesUnit(CheckedUnit& unit);
CheckOutcome checkLatePool(CheckedUnit& unit);
CheckOutcome checkNestedRun(CheckedUnit& unit);
CheckOutcome checkRequestInCallout(CheckedUnit& unit);
CheckOutcome checkTrackingMode(CheckedUnit& unit);
CheckOutcome checkApplicationLoop(CheckedUnit& unit);
CheckOutcome checkHostResize(CheckedUnit& unit);
CheckOutcome checkCycles(CheckedUnit& unit);
CheckOutcome checkEditorContract(CheckedUnit& unit);
