// How a sleeping run loop is woken: at its next due point, or from another thread. Internal.
//
// Each loop has one descriptor, an epoll set, that becomes readable when the loop is due or
// woken, so that any wait (ours, or another event loop's on the same thread) can sleep on
// it: an eventfd for wake-ups from other threads, and a timerfd on CLOCK_MONOTONIC armed at
// the next due point as an absolute time. A timerfd's expiry gets no timer slack (a poll
// timeout does), so a timer wakes as close to its aim as the kernel allows; the timerfd is
// armed again only when the point changes, since each arming is a system call. An expired
// timerfd stays readable until it is armed anew, which is right: the point it was armed at
// has passed, so a wait for it must not block.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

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

    /// Blocks until `deadline` (already read as `now`) or a signal.
    void waitUntil(int64_t deadline, int64_t now);

    /// Takes a signal that has arrived, so that the descriptor is no longer readable for it.
    /// Call after another loop's wait on the descriptor returned, before looking at timers.
    void acknowledge();

    /// How many wake-ups were sent: a loop woken needlessly costs a system call on each
    /// side, so this is what shows whether it was.
    uint64_t wakeUpsSent() const { return wakeUpsSent_.load(std::memory_order_relaxed); }

private:
    void drainSignal();

    int epoll_;
    int event_;
    int timer_;
    /// The point the timerfd is armed at; kNever while disarmed.
    int64_t armedAt_ = kNever;
    std::atomic<bool> signalPending_{false};
    std::atomic<uint64_t> wakeUpsSent_{0};
};

} // namespace auwrap::cf
