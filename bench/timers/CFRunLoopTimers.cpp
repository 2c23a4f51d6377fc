// Ours: timers of the current thread's run loop in its default mode, through the public
// CoreFoundation calls alone.
//
// A timer that is always due repeats every microsecond: after a firing its next point on
// its grid lies within a microsecond of now, behind every other due timer. On the manual
// clock the timers instead share a one-second period with their due points spread evenly
// over it, and each firing is one jump of the clock to the next due point.
#include "Clocks.h"
#include "TimerLoop.h"

#include <AUWrapPlatform/ManualClock.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <deque>

namespace {

constexpr double kAlwaysDueInterval = 1e-6;
constexpr double kLongestRun = 3600;
/// Longer than adding a thousand timers takes, even on a busy machine.
constexpr double kAddingLead = 0.005;

class CFRunLoopTimers final : public TimerLoop {
public:
    explicit CFRunLoopTimers(bool manualClock) : manualClock_(manualClock) {
        if (manualClock_)
            AUWrapManualClockInstall();
    }
    ~CFRunLoopTimers() override {
        for (Entry& entry : entries_) {
            CFRunLoopTimerInvalidate(entry.timer);
            CFRelease(entry.timer);
        }
        if (manualClock_)
            AUWrapManualClockUninstall();
    }
    CFRunLoopTimers(const CFRunLoopTimers&) = delete;
    CFRunLoopTimers& operator=(const CFRunLoopTimers&) = delete;

    // Timers made together share one phase, as the peers' do (their loops read the time
    // once per pass, and libuv's stays as it was while timers are added): the time is read
    // once, when the first of them is added. Their first date is a few milliseconds on, a
    // whole number of intervals, so that it has not passed by the time the last of them is
    // added: a repeating timer whose first date has passed starts its grid when it is added,
    // on a phase of its own. (This costs ours the firings of those first milliseconds: some
    // 0.2% of the 1 ms timers' two seconds.)
    void addRepeating(double intervalSeconds, TimerCallback callback, void* info) override {
        if (!phaseTaken_) {
            phase_ = CFAbsoluteTimeGetCurrent();
            phaseNs_ = monotonicNs();
            phaseTaken_ = true;
        }
        const double first = intervalSeconds * std::ceil(kAddingLead / intervalSeconds);
        add(phase_, phaseNs_, first, intervalSeconds, callback, info);
    }

    void addAlwaysDue(int64_t index, int64_t count, TimerCallback callback, void* info) override {
        if (manualClock_)
            add(CFAbsoluteTimeGetCurrent(), monotonicNs(),
                static_cast<double>(index + 1) / static_cast<double>(count), 1.0, callback, info);
        else
            add(CFAbsoluteTimeGetCurrent(), monotonicNs(), 0, kAlwaysDueInterval, callback, info);
    }

    void runFor(double seconds) override {
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false);
    }
    void runUntilStopped() override { runFor(kLongestRun); }
    void stop() override { CFRunLoopStop(CFRunLoopGetCurrent()); }

    // The loop keeps a repeating timer on its grid and never fires early, so the firing in
    // progress was due at the latest grid point that has passed.
    int64_t dueNs() const override {
        const int64_t sinceOrigin = monotonicNs() - current_->originNs;
        return current_->originNs + sinceOrigin / current_->intervalNs * current_->intervalNs;
    }

    void addAndRemove(int64_t times) override {
        CFRunLoopRef loop = CFRunLoopGetCurrent();
        CFRunLoopTimerRef timer =
            CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + kLongestRun / 2,
                                 0, 0, 0, &Fire, nullptr);
        for (int64_t i = 0; i < times; ++i) {
            CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
            CFRunLoopRemoveTimer(loop, timer, kCFRunLoopDefaultMode);
        }
        CFRelease(timer);
    }

private:
    struct Entry {
        CFRunLoopTimers* owner;
        TimerCallback callback;
        void* info;
        int64_t originNs;
        int64_t intervalNs;
        CFRunLoopTimerRef timer;
    };

    static void Fire(CFRunLoopTimerRef, void* info) {
        auto* entry = static_cast<Entry*>(info);
        entry->owner->current_ = entry;
        entry->callback(entry->info);
    }

    /// A timer first due `firstSeconds` after `now` (the same moment as `nowNs` on the
    /// monotonic clock).
    void add(CFAbsoluteTime now, int64_t nowNs, double firstSeconds, double intervalSeconds,
             TimerCallback callback, void* info) {
        Entry& entry = entries_.emplace_back(
            Entry{this, callback, info, nowNs + static_cast<int64_t>(firstSeconds * 1e9),
                  static_cast<int64_t>(intervalSeconds * 1e9), nullptr});
        CFRunLoopTimerContext context = {0, &entry, nullptr, nullptr, nullptr};
        entry.timer = CFRunLoopTimerCreate(kCFAllocatorDefault, now + firstSeconds, intervalSeconds,
                                           0, 0, &Fire, &context);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), entry.timer, kCFRunLoopDefaultMode);
    }

    bool manualClock_;
    bool phaseTaken_ = false;
    CFAbsoluteTime phase_ = 0;
    int64_t phaseNs_ = 0;
    std::deque<Entry> entries_;
    const Entry* current_ = nullptr;
};

} // namespace

std::unique_ptr<TimerLoop> makeCFRunLoopTimers() {
    return std::make_unique<CFRunLoopTimers>(false);
}

std::unique_ptr<TimerLoop> makeCFRunLoopTimersOnManualClock() {
    return std::make_unique<CFRunLoopTimers>(true);
}
