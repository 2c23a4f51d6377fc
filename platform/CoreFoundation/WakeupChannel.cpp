#include "WakeupChannel.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace auwrap::cf {

WakeupChannel::WakeupChannel() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeupChannel::~WakeupChannel() {
    if (fd_ >= 0)
        close(fd_);
}

void WakeupChannel::signal() {
    // The flag is set before the write, and cleared only after the waiter has drained the
    // descriptor: a signal that finds it set knows a wake-up is already on its way.
    if (fd_ < 0 || signalPending_.exchange(true))
        return;
    wakeUpsSent_.fetch_add(1, std::memory_order_relaxed);
    const uint64_t one = 1;
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeupChannel::waitUntil(int64_t deadline, int64_t now) {
    timespec timeout{};
    const bool forever = deadline == std::numeric_limits<int64_t>::max();
    if (!forever) {
        const int64_t remaining = deadline > now ? deadline - now : 0;
        timeout.tv_sec = static_cast<time_t>(remaining / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(remaining % 1'000'000'000);
    }
    // Without a descriptor (none could be made) the wait is a plain sleep; an interrupted
    // wait just returns, and the caller looks at its timers and sleeps again.
    pollfd waiter{fd_, POLLIN, 0};
    const nfds_t count = fd_ >= 0 ? 1 : 0;
    if (ppoll(&waiter, count, forever ? nullptr : &timeout, nullptr) > 0 &&
        (waiter.revents & POLLIN) != 0) {
        uint64_t drained = 0;
        while (read(fd_, &drained, sizeof drained) < 0 && errno == EINTR) {
        }
        signalPending_.store(false);
    }
}

} // namespace auwrap::cf
