// Other threads add, re-date, remove, invalidate and release timers of a loop that is
// running on the real clock, while their callouts fire. Run under ThreadSanitizer too
// (the tsan preset), where any data race fails it.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace {

/// What one timer's callouts and its context see. Kept until the test ends, so that a
/// callout entered after its timer was freed would still find it and report.
struct Probe {
    std::atomic<int> entries{0};
    /// Callouts that began after CFRunLoopTimerInvalidate had returned.
    std::atomic<int> entriesAfterInvalidate{0};
    std::atomic<bool> invalidateReturned{false};
    std::atomic<int> releases{0};
    std::atomic<bool> calloutSawReleasedInfo{false};
    std::atomic<bool> calloutOnOtherThread{false};
    std::thread::id loopThread;
};

void Release(const void* info) {
    ++static_cast<Probe*>(const_cast<void*>(info))->releases;
}

void Fire(CFRunLoopTimerRef, void* info) {
    auto* probe = static_cast<Probe*>(info);
    ++probe->entries;
    if (probe->invalidateReturned)
        ++probe->entriesAfterInvalidate;
    if (std::this_thread::get_id() != probe->loopThread)
        probe->calloutOnOtherThread = true;
    // The info must stay alive for the whole callout, also when another thread invalidates
    // the timer meanwhile.
    std::this_thread::yield();
    if (probe->releases != 0)
        probe->calloutSawReleasedInfo = true;
}

void KeepAlive(CFRunLoopTimerRef, void*) {}

TEST(RunLoopStressTest, TimersChangedFromOtherThreadsNeverFireAfterInvalidation) {
    constexpr int kWorkers = 3;
    constexpr int kTimersPerWorker = 1000;
    std::atomic<CFRunLoopRef> loop{nullptr};
    std::atomic<bool> done{false};
    std::thread::id loopThread;

    // The loop's thread runs one mode that always holds a timer, so it never finishes.
    std::thread runner([&] {
        CFRunLoopTimerRef keepAlive =
            CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 0.005, 0.005, 0,
                                 0, &KeepAlive, nullptr);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), keepAlive, kCFRunLoopDefaultMode);
        loopThread = std::this_thread::get_id();
        loop = CFRunLoopGetCurrent();
        while (!done)
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
        CFRunLoopTimerInvalidate(keepAlive);
        CFRelease(keepAlive);
    });
    while (loop.load() == nullptr)
        std::this_thread::yield();
    std::vector<std::deque<Probe>> probes(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 random(static_cast<unsigned>(w + 1));
            CFRunLoopMode modes[] = {kCFRunLoopDefaultMode, kCFRunLoopCommonModes};
            for (int i = 0; i < kTimersPerWorker; ++i) {
                Probe& probe = probes[static_cast<size_t>(w)].emplace_back();
                probe.loopThread = loopThread;
                CFRunLoopTimerContext context = {0, &probe, nullptr, &Release, nullptr};
                const double delay = static_cast<double>(random() % 2000) * 1e-6;
                const double interval = random() % 2 == 0 ? 0 : 0.0005;
                CFRunLoopTimerRef timer =
                    CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + delay,
                                         interval, 0, 0, &Fire, &context);
                CFRunLoopMode mode = modes[random() % 2];
                CFRunLoopAddTimer(loop, timer, mode);
                for (int step = static_cast<int>(random() % 4); step > 0; --step) {
                    switch (random() % 3) {
                    case 0:
                        CFRunLoopTimerSetNextFireDate(
                            timer, CFAbsoluteTimeGetCurrent() +
                                       static_cast<double>(random() % 1000) * 1e-6);
                        break;
                    case 1:
                        CFRunLoopRemoveTimer(loop, timer, mode);
                        CFRunLoopAddTimer(loop, timer, mode);
                        break;
                    default:
                        std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
                        break;
                    }
                }
                CFRunLoopTimerInvalidate(timer);
                probe.invalidateReturned = true;
                CFRelease(timer);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    done = true;
    runner.join();

    int entries = 0;
    for (const auto& workerProbes : probes) {
        for (const Probe& probe : workerProbes) {
            entries += probe.entries;
            // A callout the loop had already taken up when the invalidation came may begin
            // just after it returned; no other.
            EXPECT_LE(probe.entriesAfterInvalidate, 1);
            EXPECT_EQ(probe.releases, 1);
            EXPECT_FALSE(probe.calloutSawReleasedInfo);
            EXPECT_FALSE(probe.calloutOnOtherThread);
        }
    }
    // The timers did fire: the test exercised the callouts it checks.
    EXPECT_GT(entries, 0);
}

} // namespace
