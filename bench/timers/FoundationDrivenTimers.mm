// Ours, with the loop driven by the Foundation loop (NSRunLoop -runUntilDate:) instead of
// CFRunLoopRunInMode: the same timers of our loop, served through the join of the two loops,
// as in an application whose event loop is AppKit's.
#import <Foundation/Foundation.h>

#include "TimerLoop.h"

#include <CoreFoundation/CoreFoundation.h>

namespace {

class FoundationDrivenTimers final : public TimerLoop {
public:
    FoundationDrivenTimers() : timers_(makeCFRunLoopTimers()) {}

    void addRepeating(double intervalSeconds, TimerCallback callback, void* info) override {
        timers_->addRepeating(intervalSeconds, callback, info);
    }
    void addAlwaysDue(int64_t index, int64_t count, TimerCallback callback, void* info) override {
        timers_->addAlwaysDue(index, count, callback, info);
    }
    void runFor(double seconds) override {
        NSAutoreleasePool* pool = [NSAutoreleasePool new];
        [[NSRunLoop currentRunLoop] runUntilDate:[NSDate dateWithTimeIntervalSinceNow:seconds]];
        [pool drain];
    }
    void runUntilStopped() override {
        stopped_ = false;
        while (!stopped_) {
            NSAutoreleasePool* pool = [NSAutoreleasePool new];
            [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode
                                     beforeDate:[NSDate distantFuture]];
            [pool drain];
        }
    }
    void stop() override { stopped_ = true; }
    int64_t dueNs() const override { return timers_->dueNs(); }
    void addAndRemove(int64_t times) override { timers_->addAndRemove(times); }

private:
    std::unique_ptr<TimerLoop> timers_;
    bool stopped_ = false;
};

} // namespace

std::unique_ptr<TimerLoop> makeCFRunLoopTimersDrivenByFoundation() {
    return std::make_unique<FoundationDrivenTimers>();
}
