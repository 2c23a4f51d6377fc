// libevent: persistent timer events of an event base of the benchmark's own, made with
// EVENT_BASE_FLAG_PRECISE_TIMER (without it libevent may read a coarse clock that ticks
// every few milliseconds, which would be unfair to it in the lateness figures).
//
// A timer that is always due is a persistent event with a timeout of one microsecond (one
// of zero is not scheduled again): libevent puts it back a microsecond after its time of
// the iteration, so the next iteration finds it due again and every iteration fires all
// of them. libevent asks the kernel for events once per
// iteration (an epoll_wait that does not wait when timers are due): that is its own
// bookkeeping, shared by all the timers fired in that iteration.
#include "Clocks.h"
#include "TimerLoop.h"

#include <event2/event.h>
#include <sys/time.h>

#include <cmath>
#include <deque>

namespace {

constexpr time_t kFarAwaySeconds = 1800;

timeval toTimeval(double seconds) {
    const auto micros = static_cast<int64_t>(std::llround(seconds * 1e6));
    return {static_cast<time_t>(micros / 1'000'000), static_cast<suseconds_t>(micros % 1'000'000)};
}

event_base* preciseBase() {
    event_config* config = event_config_new();
    event_config_set_flag(config, EVENT_BASE_FLAG_PRECISE_TIMER);
    event_base* base = event_base_new_with_config(config);
    event_config_free(config);
    return base;
}

class LibeventTimers final : public TimerLoop {
public:
    LibeventTimers() : base_(preciseBase()), spare_(evtimer_new(base_, &Fire, nullptr)) {}
    ~LibeventTimers() override {
        for (Entry& entry : entries_)
            event_free(entry.event);
        event_free(spare_);
        event_base_free(base_);
    }
    LibeventTimers(const LibeventTimers&) = delete;
    LibeventTimers& operator=(const LibeventTimers&) = delete;

    void addRepeating(double intervalSeconds, TimerCallback callback, void* info) override {
        Entry& entry = add(callback, info, toTimeval(intervalSeconds), true);
        entry.nextDueNs = pendingDueNs(entry.event);
    }
    void addAlwaysDue(int64_t, int64_t, TimerCallback callback, void* info) override {
        add(callback, info, timeval{0, 1}, false);
    }

    void runFor(double seconds) override {
        const timeval deadline = toTimeval(seconds);
        event_base_loopexit(base_, &deadline);
        event_base_dispatch(base_);
    }
    void runUntilStopped() override { event_base_dispatch(base_); }
    void stop() override { event_base_loopbreak(base_); }

    int64_t dueNs() const override { return current_->dueNs; }

    void addAndRemove(int64_t times) override {
        const timeval farAway = {kFarAwaySeconds, 0};
        for (int64_t i = 0; i < times; ++i) {
            evtimer_add(spare_, &farAway);
            evtimer_del(spare_);
        }
    }

private:
    struct Entry {
        LibeventTimers* owner;
        TimerCallback callback;
        void* info;
        event* event;
        bool tracksDue;
        int64_t dueNs;
        int64_t nextDueNs;
    };

    // libevent answers a pending timeout on the wall clock; it is moved to the monotonic
    // clock by the two clocks' difference read now.
    static int64_t pendingDueNs(const event* timer) {
        timeval due{};
        if (event_pending(timer, EV_TIMEOUT, &due) == 0)
            return 0;
        timeval wall{};
        gettimeofday(&wall, nullptr);
        const int64_t monotonic = monotonicNs();
        const auto ns = [](const timeval& time) {
            return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 +
                   static_cast<int64_t>(time.tv_usec) * 1000;
        };
        return ns(due) - ns(wall) + monotonic;
    }

    // Once a persistent event has fired it is scheduled again; where tells the point its
    // next firing is due at. That is read after the callback, which may be timing this
    // firing, and only for timers whose due points are asked for.
    static void Fire(evutil_socket_t, short, void* info) {
        auto* entry = static_cast<Entry*>(info);
        entry->owner->current_ = entry;
        entry->dueNs = entry->nextDueNs;
        entry->callback(entry->info);
        if (entry->tracksDue)
            entry->nextDueNs = pendingDueNs(entry->event);
    }

    Entry& add(TimerCallback callback, void* info, const timeval& interval, bool tracksDue) {
        Entry& entry = entries_.emplace_back(Entry{this, callback, info, nullptr, tracksDue, 0, 0});
        entry.event = event_new(base_, -1, EV_PERSIST, &Fire, &entry);
        event_add(entry.event, &interval);
        return entry;
    }

    event_base* base_;
    event* spare_;
    std::deque<Entry> entries_;
    const Entry* current_ = nullptr;
};

} // namespace

std::unique_ptr<TimerLoop> makeLibeventTimers() {
    return std::make_unique<LibeventTimers>();
}
