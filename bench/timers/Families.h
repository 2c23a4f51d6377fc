// The measures of bench_timers, one file each. Each writes its rows (Row.h) as it goes.
#pragma once

#include "RunSettings.h"
#include "TimerLoop.h"

#include <string>
#include <vector>

struct ComparedLoop {
    const char* library; ///< as the table names it
    TimerLoopMaker make;
    bool ours;
};

/// Ours and every peer, ours first.
inline std::vector<ComparedLoop> comparedLoops() {
    return {{"ours", &makeCFRunLoopTimers, true},
            {"GLib", &makeGLibTimers, false},
            {"libuv", &makeLibuvTimers, false},
            {"libevent", &makeLibeventTimers, false}};
}

/// The case of a measure whose loop is ours run through the Foundation loop: a line of its
/// own, beside the one where CFRunLoopRunInMode runs it.
inline const char* const kDrivenByFoundation = ", driven by NSRunLoop";

/// Says on standard error what is being measured, so that a long run shows it is alive.
/// Whether the run measures the case `label` (see RunSettings::wants); if so, says on
/// standard error that it starts.
bool beginCase(const RunSettings& settings, const std::string& label);

void measurePureDispatch(const RunSettings& settings);
void measureAddRemoveAmongN(const RunSettings& settings);
void measureRepeatingLoad(const RunSettings& settings);
void measureLateness(const RunSettings& settings);
void measureIdle(const RunSettings& settings);
void measureSharedInstanceTimer(const RunSettings& settings);
