// libuv: uv_timer_t handles of a loop of the benchmark's own, run with uv_run.
//
// libuv's timers are whole milliseconds against a loop time it reads once per iteration,
// and a repeat of 0 means "do not repeat". So a timer that is always due is restarted
// from its own callback with a timeout of 0: due at the loop's cached time, behind every
// timer already due. The loop watches no descriptors, so it makes no system call between
// firings. Timers are started after uv_update_time, so their first due point counts from
// now rather than from whenever the loop last read its clock.
#include "TimerLoop.h"

#include <uv.h>

#include <cmath>
#include <deque>

namespace {

constexpr uint64_t kFarAwayMs = 1'800'000;

class LibuvTimers final : public TimerLoop {
public:
    LibuvTimers() {
        uv_loop_init(&loop_);
        uv_timer_init(&loop_, &deadline_);
        uv_timer_init(&loop_, &spare_);
        deadline_.data = &loop_;
    }
    ~LibuvTimers() override {
        for (Entry& entry : entries_)
            uv_close(reinterpret_cast<uv_handle_t*>(&entry.handle), nullptr);
        uv_close(reinterpret_cast<uv_handle_t*>(&deadline_), nullptr);
        uv_close(reinterpret_cast<uv_handle_t*>(&spare_), nullptr);
        uv_run(&loop_, UV_RUN_DEFAULT);
        uv_loop_close(&loop_);
    }
    LibuvTimers(const LibuvTimers&) = delete;
    LibuvTimers& operator=(const LibuvTimers&) = delete;

    void addRepeating(double intervalSeconds, TimerCallback callback, void* info) override {
        const auto ms = static_cast<uint64_t>(std::llround(intervalSeconds * 1000));
        Entry& entry = add(callback, info, false);
        uv_update_time(&loop_);
        uv_timer_start(&entry.handle, &Fire, ms, ms);
        entry.nextDueMs = uv_now(&loop_) + ms;
    }
    void addAlwaysDue(int64_t, int64_t, TimerCallback callback, void* info) override {
        Entry& entry = add(callback, info, true);
        uv_timer_start(&entry.handle, &Fire, 0, 0);
    }

    void runFor(double seconds) override {
        stopped_ = false;
        uv_update_time(&loop_);
        uv_timer_start(&deadline_, &Stop, static_cast<uint64_t>(std::llround(seconds * 1000)), 0);
        uv_run(&loop_, UV_RUN_DEFAULT);
    }
    void runUntilStopped() override {
        stopped_ = false;
        uv_run(&loop_, UV_RUN_DEFAULT);
    }
    void stop() override {
        stopped_ = true;
        uv_stop(&loop_);
    }

    int64_t dueNs() const override { return static_cast<int64_t>(current_->dueMs) * 1'000'000; }

    void addAndRemove(int64_t times) override {
        for (int64_t i = 0; i < times; ++i) {
            uv_timer_start(&spare_, &Fire, kFarAwayMs, 0);
            uv_timer_stop(&spare_);
        }
    }

private:
    struct Entry {
        uv_timer_t handle;
        LibuvTimers* owner;
        TimerCallback callback;
        void* info;
        bool alwaysDue;
        uint64_t dueMs;
        uint64_t nextDueMs;
    };

    // A repeating timer is back on the heap once it has fired; how far away it is then
    // tells the loop time its next firing is due at (read after the callback, which may
    // be timing this firing).
    static void Fire(uv_timer_t* handle) {
        auto* entry = static_cast<Entry*>(handle->data);
        LibuvTimers& owner = *entry->owner;
        owner.current_ = entry;
        entry->dueMs = entry->nextDueMs;
        entry->callback(entry->info);
        if (!entry->alwaysDue)
            entry->nextDueMs = uv_now(&owner.loop_) + uv_timer_get_due_in(handle);
        else if (!owner.stopped_)
            uv_timer_start(handle, &Fire, 0, 0);
    }
    static void Stop(uv_timer_t* deadline) { uv_stop(static_cast<uv_loop_t*>(deadline->data)); }

    Entry& add(TimerCallback callback, void* info, bool alwaysDue) {
        Entry& entry = entries_.emplace_back(Entry{{}, this, callback, info, alwaysDue, 0, 0});
        uv_timer_init(&loop_, &entry.handle);
        entry.handle.data = &entry;
        return entry;
    }

    uv_loop_t loop_{};
    uv_timer_t deadline_{};
    uv_timer_t spare_{};
    std::deque<Entry> entries_;
    const Entry* current_ = nullptr;
    bool stopped_ = false;
};

} // namespace

std::unique_ptr<TimerLoop> makeLibuvTimers() {
    return std::make_unique<LibuvTimers>();
}
