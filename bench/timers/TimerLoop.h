// A run loop library seen through the few operations the timer benchmarks need. Every
// measurement is written once against this interface, so each library runs the same code
// around its own calls; how a library is driven, and why that is fair to it, is said where
// its implementation lives.
#pragma once

#include <cstdint>
#include <memory>

using TimerCallback = void (*)(void* info);

class TimerLoop {
public:
    virtual ~TimerLoop() = default;

    /// A repeating timer, first due one interval from now.
    virtual void addRepeating(double intervalSeconds, TimerCallback callback, void* info) = 0;
    /// A timer that is due again right after it has fired: it is re-armed for the nearest
    /// later point the library can express, so a loop full of them never has to sleep.
    /// It is timer `index` of `count` added together.
    virtual void addAlwaysDue(int64_t index, int64_t count, TimerCallback callback, void* info) = 0;
    /// Runs the loop for `seconds`.
    virtual void runFor(double seconds) = 0;
    /// Runs the loop until a callback calls stop().
    virtual void runUntilStopped() = 0;
    virtual void stop() = 0;
    /// Called from a callback: the monotonic time, in nanoseconds, the firing in progress
    /// was due at, as the library itself reckons it.
    virtual int64_t dueNs() const = 0;
    /// Schedules a timer far in the future and takes it off again, `times` times over.
    virtual void addAndRemove(int64_t times) = 0;
};

std::unique_ptr<TimerLoop> makeCFRunLoopTimers();
std::unique_ptr<TimerLoop> makeCFRunLoopTimersOnManualClock();
/// Ours, the loop run through the Foundation loop (NSRunLoop) instead of CFRunLoopRunInMode.
std::unique_ptr<TimerLoop> makeCFRunLoopTimersDrivenByFoundation();
std::unique_ptr<TimerLoop> makeGLibTimers();
std::unique_ptr<TimerLoop> makeLibuvTimers();
std::unique_ptr<TimerLoop> makeLibeventTimers();

/// Makes a fresh loop of one library, so that every repetition starts from nothing.
using TimerLoopMaker = std::unique_ptr<TimerLoop> (*)();
