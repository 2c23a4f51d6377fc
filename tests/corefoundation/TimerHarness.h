// Timers whose callouts are lambdas, counted and cleaned up for the test.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <functional>
#include <memory>
#include <vector>

/// What a test sees of one timer: how often it fired, whether it was infoReleased.
struct TimerProbe {
    std::function<void(CFRunLoopTimerRef)> onFire;
    CFRunLoopTimerRef timer = nullptr;
    int firings = 0;
    bool infoReleased = false;
    /// The harness releases the creation reference at the end unless the test took it.
    bool owned = true;
};

class TimerHarness {
public:
    TimerHarness() = default;
    TimerHarness(const TimerHarness&) = delete;
    TimerHarness& operator=(const TimerHarness&) = delete;
    ~TimerHarness() { clear(); }

    /// A timer that is in no run loop yet.
    TimerProbe& make(CFAbsoluteTime fireDate, CFTimeInterval interval,
                     std::function<void(CFRunLoopTimerRef)> onFire = {}) {
        auto& probe = *probes_.emplace_back(std::make_unique<TimerProbe>());
        probe.onFire = std::move(onFire);
        CFRunLoopTimerContext context = {0, &probe, nullptr, &Destroyed, nullptr};
        probe.timer =
            CFRunLoopTimerCreate(kCFAllocatorDefault, fireDate, interval, 0, 0, &Fire, &context);
        return probe;
    }

    /// A timer in the current thread's loop, first due `delay` seconds from now.
    TimerProbe& schedule(CFTimeInterval delay, CFTimeInterval interval,
                         std::function<void(CFRunLoopTimerRef)> onFire = {},
                         CFRunLoopMode mode = kCFRunLoopDefaultMode) {
        TimerProbe& probe = make(CFAbsoluteTimeGetCurrent() + delay, interval, std::move(onFire));
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), probe.timer, mode);
        return probe;
    }

    /// Hands the creation reference to the test, which must release it.
    CFRunLoopTimerRef disown(TimerProbe& probe) {
        probe.owned = false;
        return probe.timer;
    }

    /// Invalidates and releases every timer the harness still owns.
    void clear() {
        for (const auto& probe : probes_) {
            if (probe->owned) {
                CFRunLoopTimerInvalidate(probe->timer);
                CFRelease(probe->timer);
            }
        }
        probes_.clear();
    }

private:
    static void Fire(CFRunLoopTimerRef timer, void* info) {
        auto* probe = static_cast<TimerProbe*>(info);
        ++probe->firings;
        if (probe->onFire)
            probe->onFire(timer);
    }

    static void Destroyed(const void* info) {
        static_cast<TimerProbe*>(const_cast<void*>(info))->infoReleased = true;
    }

    std::vector<std::unique_ptr<TimerProbe>> probes_;
};
