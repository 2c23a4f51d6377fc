// How a sleeping run loop is woken: at its next due point, or from another thread. Internal.
//
// Each loop has one descriptor, an epoll set, that becomes readable when the loop is due or
// woken, so that another event loop sharing the thread can sleep on it: an eventfd for
// wake-ups from other threads, and a timerfd on CLOCK_MONOTONIC armed at the next due point
// as an absolute time. A timerfd's expiry gets no timer slack (a poll
// timeout does), so a timer wakes as close to its aim as the kernel allows; the timerfd is
// armed again only when the point changes, since each arming is a system call. An expired
// timerfd stays readable until it is armed anew, which is right: the point it was armed at
// has passed, so a wait for it must not block.
//
// The loop's own wait blocks in a read of the timerfd instead: the kernel wakes a reader
// some microseconds sooner than a poll of the set. A wake-up sent meanwhile then also sets
// the timerfd to a point long past, under a lock shared with the reader, so that it can
// only land while the reader is in its read, and the reader arms anew afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

namespace auwrap::cf {

class WakeupChannel {
public:
    /// A point that never comes: waits for a signal only.
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    WakeupChannel();
    ~WakeupChannel();
    WakeupChannel(const WakeupChannel&) = delete;
    WakeupChannel& operator=(const WakeupChannel&) = delete;

    /// Makes the current or the next wait return at once. Safe from any thread; repeated
    /// signals before the waiter wakes cost one write.
    void signal();

    /// The descriptor that is readable once the armed point has passed or a signal came;
    /// -1 when none could be made (then waits are plain sleeps).
    int descriptor() const { return epoll_; }

    /// Makes the descriptor readable from the CLOCK_MONOTONIC point `deadline` on (kNever:
    /// only on a signal). The loop's own thread only.
    void arm(int64_t deadline);

    /// Blocks until `deadline` (already read as `now`) or a signal. The loop's own thread
    /// only.
    void waitUntil(int64_t deadline, int64_t now);

    /// Takes a signal that has arrived, so that the descriptor is no longer readable for it.
    /// Call after another loop's wait on the descriptor returned, before looking at timers.
    void acknowledge();

    /// How many wake-ups were sent: a loop woken needlessly costs a system call on each
    /// side, so this is what shows whether it was.
    uint64_t wakeUpsSent() const { return wakeUpsSent_.load(std::memory_order_relaxed); }

private:
    /// armedAt_ when the timerfd's setting is not known: the next arm() sets it whatever the
    /// point.
    static constexpr int64_t kUnknown = std::numeric_limits<int64_t>::min();

    /// Sets the timerfd to expire at `deadline`; false when the system call failed.
    bool setTimer(int64_t deadline);
    void drainSignal();

    int epoll_;
    int event_;
    int timer_;
    /// The point the timerfd is armed at; kNever while disarmed. The loop's thread only.
    int64_t armedAt_ = kNever;
    std::atomic<bool> signalPending_{false};
    /// Whether the loop's thread is in (or about to enter) its read of the timerfd, which
    /// a signal must then cut short. Under readLock_, which a signal holds while it sets the
    /// timerfd, so that it never sets it once the reader has left.
    std::mutex readLock_;
    bool reading_ = false;
    std::atomic<uint64_t> wakeUpsSent_{0};
};

} // namespace auwrap::cf
