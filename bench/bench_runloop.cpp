// The cost of timer bookkeeping with N timers scheduled, for the run loop and, side by side,
// for libuv and libevent. Names read as Measure/Library/N, so one run gives the ratios.
//
//   FireNextOnManualClock/CFRunLoop/N: N repeating timers, due points spread over one
//       period; each iteration is one CFRunLoopRunInMode that jumps the manual clock to the
//       next due point, fires that timer, puts it back on its grid and returns (the callout
//       stops the run: a timer firing is no handled source that would end it).
//   FireDueAmongN/<library>/N: N idle timers far in the future plus one that each iteration
//       re-arms as due now and then fires with one non-blocking pass of the loop (the peers
//       have no manual clock, so this is the measure where they can be compared).
//   AddRemoveAmongN/<library>/N: add one timer that sorts before the N idle ones (the
//       longest way up the heap), then remove it again.
//
// libevent's non-blocking pass always polls the kernel (one epoll_wait), which libuv skips
// when it watches no descriptors and the run loop never needs for a pass.
#include <AUWrapPlatform/ManualClock.h>
#include <CoreFoundation/CoreFoundation.h>

#include <benchmark/benchmark.h>
#include <event2/event.h>
#include <uv.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double kIdleSeconds = 3600.0;

// Run loop ------------------------------------------------------------------------------

void CountFiring(CFRunLoopTimerRef, void* info) {
    ++*static_cast<int64_t*>(info);
}

void CountFiringAndStop(CFRunLoopTimerRef, void* info) {
    ++*static_cast<int64_t*>(info);
    CFRunLoopStop(CFRunLoopGetCurrent());
}

/// N timers in the current thread's default mode, taken down when it goes.
class ScheduledTimers {
public:
    ScheduledTimers(int64_t count, int64_t* firings, CFAbsoluteTime firstDue, double spacing,
                    double interval, CFRunLoopTimerCallBack callout = &CountFiring) {
        CFRunLoopTimerContext context = {0, firings, nullptr, nullptr, nullptr};
        timers_.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
                kCFAllocatorDefault, firstDue + spacing * static_cast<double>(i), interval, 0, 0,
                callout, &context);
            CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
            timers_.push_back(timer);
        }
    }
    ~ScheduledTimers() {
        for (CFRunLoopTimerRef timer : timers_) {
            CFRunLoopTimerInvalidate(timer);
            CFRelease(timer);
        }
    }
    ScheduledTimers(const ScheduledTimers&) = delete;
    ScheduledTimers& operator=(const ScheduledTimers&) = delete;

private:
    std::vector<CFRunLoopTimerRef> timers_;
};

void CheckFirings(benchmark::State& state, int64_t firings) {
    if (firings != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("not exactly one firing per iteration");
}

void FireNextOnManualClock_CFRunLoop(benchmark::State& state) {
    const int64_t count = state.range(0);
    constexpr double kPeriod = 1.0;
    AUWrapManualClockInstall();
    int64_t firings = 0;
    {
        const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
        const double spacing = kPeriod / static_cast<double>(count);
        const ScheduledTimers timers(count, &firings, now + spacing, spacing, kPeriod,
                                     &CountFiringAndStop);
        for (auto _ : state)
            benchmark::DoNotOptimize(CFRunLoopRunInMode(kCFRunLoopDefaultMode, kPeriod, false));
    }
    AUWrapManualClockUninstall();
    CheckFirings(state, firings);
}

void FireDueAmongN_CFRunLoop(benchmark::State& state) {
    int64_t idleFirings = 0;
    int64_t firings = 0;
    const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    const ScheduledTimers idle(state.range(0), &idleFirings, now + kIdleSeconds, 1e-3, 0);
    CFRunLoopTimerContext context = {0, &firings, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef hot = CFRunLoopTimerCreate(kCFAllocatorDefault, now + kIdleSeconds,
                                                 kIdleSeconds, 0, 0, &CountFiring, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), hot, kCFRunLoopDefaultMode);
    for (auto _ : state) {
        CFRunLoopTimerSetNextFireDate(hot, CFAbsoluteTimeGetCurrent());
        benchmark::DoNotOptimize(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false));
    }
    CFRunLoopTimerInvalidate(hot);
    CFRelease(hot);
    CheckFirings(state, firings);
}

void AddRemoveAmongN(benchmark::State& state) {
    int64_t firings = 0;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    const ScheduledTimers idle(state.range(0), &firings, now + kIdleSeconds, 1e-3, 0);
    CFRunLoopTimerRef extra = CFRunLoopTimerCreate(kCFAllocatorDefault, now + kIdleSeconds / 2, 0,
                                                   0, 0, &CountFiring, nullptr);
    for (auto _ : state) {
        CFRunLoopAddTimer(loop, extra, kCFRunLoopDefaultMode);
        CFRunLoopRemoveTimer(loop, extra, kCFRunLoopDefaultMode);
    }
    CFRelease(extra);
}

void AddRemoveAmongN_CFRunLoop(benchmark::State& state) {
    AddRemoveAmongN(state);
}

void AddRemoveAmongNOnManualClock_CFRunLoop(benchmark::State& state) {
    AUWrapManualClockInstall();
    AddRemoveAmongN(state);
    AUWrapManualClockUninstall();
}

// libuv ---------------------------------------------------------------------------------

/// A libuv loop with N idle timers, closed cleanly when it goes.
class UvLoop {
public:
    explicit UvLoop(int64_t idleCount) : timers_(static_cast<size_t>(idleCount) + 1) {
        uv_loop_init(&loop_);
        for (size_t i = 0; i < timers_.size(); ++i) {
            uv_timer_init(&loop_, &timers_[i]);
            timers_[i].data = &firings;
        }
        for (size_t i = 1; i < timers_.size(); ++i)
            uv_timer_start(&timers_[i], &Count, static_cast<uint64_t>(kIdleSeconds * 1000) + i, 0);
    }
    ~UvLoop() {
        for (uv_timer_t& timer : timers_)
            uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr);
        uv_run(&loop_, UV_RUN_DEFAULT);
        uv_loop_close(&loop_);
    }
    UvLoop(const UvLoop&) = delete;
    UvLoop& operator=(const UvLoop&) = delete;

    uv_loop_t* loop() { return &loop_; }
    /// A timer of the loop that is not started.
    uv_timer_t* spare() { return &timers_[0]; }
    static void Count(uv_timer_t* timer) { ++*static_cast<int64_t*>(timer->data); }

    int64_t firings = 0;

private:
    uv_loop_t loop_{};
    std::vector<uv_timer_t> timers_;
};

void FireDueAmongN_libuv(benchmark::State& state) {
    UvLoop uv(state.range(0));
    for (auto _ : state) {
        uv_timer_start(uv.spare(), &UvLoop::Count, 0, 0);
        uv_run(uv.loop(), UV_RUN_NOWAIT);
    }
    CheckFirings(state, uv.firings);
}

void AddRemoveAmongN_libuv(benchmark::State& state) {
    UvLoop uv(state.range(0));
    const auto soonest = static_cast<uint64_t>(kIdleSeconds * 1000 / 2);
    for (auto _ : state) {
        uv_timer_start(uv.spare(), &UvLoop::Count, soonest, 0);
        uv_timer_stop(uv.spare());
    }
}

// libevent ------------------------------------------------------------------------------

/// A libevent base with N idle timers, freed when it goes.
class EventBase {
public:
    explicit EventBase(int64_t idleCount) : base_(event_base_new()) {
        spare_ = evtimer_new(base_, &Count, &firings);
        for (int64_t i = 0; i < idleCount; ++i) {
            event* timer = evtimer_new(base_, &Count, &firings);
            const timeval timeout = {static_cast<time_t>(kIdleSeconds) + i / 1000,
                                     static_cast<suseconds_t>(i % 1000) * 1000};
            evtimer_add(timer, &timeout);
            idle_.push_back(timer);
        }
    }
    ~EventBase() {
        event_free(spare_);
        for (event* timer : idle_)
            event_free(timer);
        event_base_free(base_);
    }
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    event_base* base() { return base_; }
    event* spare() { return spare_; }

    int64_t firings = 0;

private:
    static void Count(evutil_socket_t, short, void* info) { ++*static_cast<int64_t*>(info); }

    event_base* base_;
    event* spare_;
    std::vector<event*> idle_;
};

void FireDueAmongN_libevent(benchmark::State& state) {
    EventBase events(state.range(0));
    const timeval now = {0, 0};
    for (auto _ : state) {
        evtimer_add(events.spare(), &now);
        event_base_loop(events.base(), EVLOOP_ONCE | EVLOOP_NONBLOCK);
    }
    CheckFirings(state, events.firings);
}

void AddRemoveAmongN_libevent(benchmark::State& state) {
    EventBase events(state.range(0));
    const timeval soonest = {static_cast<time_t>(kIdleSeconds / 2), 0};
    for (auto _ : state) {
        evtimer_add(events.spare(), &soonest);
        evtimer_del(events.spare());
    }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(100)->Arg(100'000);
}

} // namespace

BENCHMARK(FireNextOnManualClock_CFRunLoop)->Name("FireNextOnManualClock/CFRunLoop")->Apply(Sizes);
BENCHMARK(FireDueAmongN_CFRunLoop)->Name("FireDueAmongN/CFRunLoop")->Apply(Sizes);
BENCHMARK(FireDueAmongN_libuv)->Name("FireDueAmongN/libuv")->Apply(Sizes);
BENCHMARK(FireDueAmongN_libevent)->Name("FireDueAmongN/libevent")->Apply(Sizes);
BENCHMARK(AddRemoveAmongNOnManualClock_CFRunLoop)
    ->Name("AddRemoveAmongN/CFRunLoop_manualClock")
    ->Apply(Sizes);
BENCHMARK(AddRemoveAmongN_CFRunLoop)->Name("AddRemoveAmongN/CFRunLoop")->Apply(Sizes);
BENCHMARK(AddRemoveAmongN_libuv)->Name("AddRemoveAmongN/libuv")->Apply(Sizes);
BENCHMARK(AddRemoveAmongN_libevent)->Name("AddRemoveAmongN/libevent")->Apply(Sizes);

BENCHMARK_MAIN();
