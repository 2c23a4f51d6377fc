// How a sleeping run loop is woken: from its own deadline, or from another thread. Internal.
//
// One eventfd per loop and ppoll() on it with a nanosecond timeout: one system call per
// sleep, on a high-resolution timer that the kernel may delay by its timer slack but never
// fires early, and an idle thread blocks in the kernel without polling. (epoll with a
// timerfd would give absolute deadlines, but at two system calls per sleep and two file
// descriptors per thread.)
#pragma once

#include <atomic>
#include <cstdint>

namespace auwrap::cf {

class WakeupChannel {
public:
    WakeupChannel();
    ~WakeupChannel();
    WakeupChannel(const WakeupChannel&) = delete;
    WakeupChannel& operator=(const WakeupChannel&) = delete;

    /// Makes the current or the next wait return at once. Safe from any thread; repeated
    /// signals before the waiter wakes cost one write.
    void signal();

    /// Blocks until the CLOCK_MONOTONIC point `deadline` (already read as `now`), or until
    /// signalled. A deadline at the largest int64_t waits for a signal only.
    void waitUntil(int64_t deadline, int64_t now);

    /// How many wake-ups were sent: a loop woken needlessly costs a system call on each
    /// side, so this is what shows whether it was.
    uint64_t wakeUpsSent() const { return wakeUpsSent_.load(std::memory_order_relaxed); }

private:
    int fd_;
    std::atomic<bool> signalPending_{false};
    std::atomic<uint64_t> wakeUpsSent_{0};
};

} // namespace auwrap::cf
