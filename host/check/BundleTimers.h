// The timers a view bundle keeps on the run loop, told apart from everyone else's by the
// binary that holds each timer's callout: nothing the component exports is asked.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>
#include <string>
#include <vector>

struct BundleTimer {
    CFRunLoopTimerRef timer; // not held: compare, never dereference
    CFTimeInterval interval;
    uint64_t firings;
    bool inCommonModes;
    std::vector<std::string> modes;
    /// An NSTimer: it runs on real time, so on the manual clock its firings say nothing,
    /// and only the modes it is scheduled in can be judged.
    bool onFoundationLoop = false;
};

/// The binary a view bundle was loaded from, known by any address inside it.
class BundleBinary {
public:
    /// False when `address` lies in no loaded binary.
    bool identify(const void* address);
    bool holds(const void* address) const;

private:
    const void* base = nullptr;
};

/// The valid timers of the calling thread's loop whose callout lies in `binary`, and the
/// scheduled NSTimers whose target's method does (FoundationTimers.h).
std::vector<BundleTimer> timersOf(const BundleBinary& binary);

/// "65 ms, common modes; 2 x 10 ms, kCFRunLoopDefaultMode": each kind of timer, and how
/// many of it when more than one.
std::string describeTimers(const std::vector<BundleTimer>& timers);
