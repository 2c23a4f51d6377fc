// GLib: timeout sources (what g_timeout_add makes) attached to a main context of the
// benchmark's own, run by a GMainLoop.
//
// Timeouts are whole milliseconds. A timer that is always due is a timeout of 0 ms: after
// its dispatch it is ready again at the context's time of that iteration, so the next
// iteration dispatches it again, and every iteration dispatches all of them. Each
// iteration still polls the context's own wake-up descriptor once, without waiting,
// which is GLib's own bookkeeping, shared by all the timers dispatched in that iteration.
// A timeout source cannot be attached again once destroyed, so adding and removing one is
// making, attaching, destroying and freeing it: what g_timeout_add and g_source_remove do.
#include "TimerLoop.h"

#include <glib.h>

#include <cmath>
#include <deque>

namespace {

constexpr guint kFarAwayMs = 1'800'000;

class GLibTimers final : public TimerLoop {
public:
    GLibTimers() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}
    ~GLibTimers() override {
        for (Entry& entry : entries_) {
            g_source_destroy(entry.source);
            g_source_unref(entry.source);
        }
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    GLibTimers(const GLibTimers&) = delete;
    GLibTimers& operator=(const GLibTimers&) = delete;

    void addRepeating(double intervalSeconds, TimerCallback callback, void* info) override {
        add(static_cast<guint>(std::lround(intervalSeconds * 1000)), callback, info);
    }
    void addAlwaysDue(int64_t, int64_t, TimerCallback callback, void* info) override {
        add(0, callback, info);
    }

    void runFor(double seconds) override {
        GSource* deadline = g_timeout_source_new(static_cast<guint>(std::lround(seconds * 1000)));
        g_source_set_callback(deadline, &Quit, loop_, nullptr);
        g_source_attach(deadline, context_);
        g_main_loop_run(loop_);
        g_source_destroy(deadline);
        g_source_unref(deadline);
    }
    void runUntilStopped() override { g_main_loop_run(loop_); }
    void stop() override { g_main_loop_quit(loop_); }

    // A timeout source's ready time is the monotonic microsecond it expires at, and stays
    // so while it is dispatched.
    int64_t dueNs() const override { return g_source_get_ready_time(current_->source) * 1000; }

    void addAndRemove(int64_t times) override {
        for (int64_t i = 0; i < times; ++i) {
            GSource* source = g_timeout_source_new(kFarAwayMs);
            g_source_set_callback(source, &Quit, loop_, nullptr);
            g_source_attach(source, context_);
            g_source_destroy(source);
            g_source_unref(source);
        }
    }

private:
    struct Entry {
        GLibTimers* owner;
        TimerCallback callback;
        void* info;
        GSource* source;
    };

    static gboolean Dispatch(gpointer info) {
        auto* entry = static_cast<Entry*>(info);
        entry->owner->current_ = entry;
        entry->callback(entry->info);
        return G_SOURCE_CONTINUE;
    }
    static gboolean Quit(gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }

    void add(guint intervalMs, TimerCallback callback, void* info) {
        Entry& entry =
            entries_.emplace_back(Entry{this, callback, info, g_timeout_source_new(intervalMs)});
        g_source_set_callback(entry.source, &Dispatch, &entry, nullptr);
        g_source_attach(entry.source, context_);
    }

    GMainContext* context_;
    GMainLoop* loop_;
    std::deque<Entry> entries_;
    const Entry* current_ = nullptr;
};

} // namespace

std::unique_ptr<TimerLoop> makeGLibTimers() {
    return std::make_unique<GLibTimers>();
}
