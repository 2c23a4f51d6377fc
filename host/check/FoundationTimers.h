// The Foundation timers (NSTimer) of the process, each with the method it calls, so that the
// checker tells a bundle's NSTimers from everyone else's as it does the timers of our loop.
// The Foundation loop offers no listing of its timers, so the checker puts itself before the
// methods that make, schedule, fire and end one (the runtime allows it).
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

struct FoundationTimer {
    const void* timer; // not held: compare, never dereference
    /// The method its target runs when it fires.
    const void* method;
    double interval;
    uint64_t firings;
    bool inCommonModes;
    std::vector<std::string> modes;
};

/// Starts watching NSTimers; those made before are not seen. Once per process.
void watchFoundationTimers();

/// The valid NSTimers scheduled on a Foundation loop.
std::vector<FoundationTimer> scheduledFoundationTimers();
