#include "WakeupChannel.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace auwrap::cf {

namespace {

/// A descriptor moved above the standard ones: a host that closed its standard output must
/// not find our loop there.
int aboveStandard(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

void closeIfOpen(int fd) {
    if (fd >= 0)
        close(fd);
}

bool watch(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace

WakeupChannel::WakeupChannel()
    : epoll_(aboveStandard(epoll_create1(EPOLL_CLOEXEC))),
      event_(aboveStandard(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))),
      // Blocking: the loop's own wait reads it.
      timer_(aboveStandard(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC))) {
    // All three or none: a set that lacks one would never become readable for it.
    if (epoll_ < 0 || event_ < 0 || timer_ < 0 || !watch(epoll_, event_) ||
        !watch(epoll_, timer_)) {
        closeIfOpen(epoll_);
        closeIfOpen(event_);
        closeIfOpen(timer_);
        epoll_ = event_ = timer_ = -1;
    }
}

WakeupChannel::~WakeupChannel() {
    closeIfOpen(epoll_);
    closeIfOpen(event_);
    closeIfOpen(timer_);
}

void WakeupChannel::signal() {
    // The flag is set before the write, and cleared only after the waiter has drained the
    // descriptor: a signal that finds it set knows a wake-up is already on its way.
    if (event_ < 0 || signalPending_.exchange(true))
        return;
    wakeUpsSent_.fetch_add(1, std::memory_order_relaxed);
    const uint64_t one = 1;
    while (write(event_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // A reader of the timerfd does not see the eventfd. Either it is reading (or about to,
    // having armed the timerfd), and setting the timerfd to a point long past ends the read;
    // or it has not yet taken the lock, and then sees the flag set above and does not read.
    const std::lock_guard<std::mutex> guard(readLock_);
    if (reading_)
        setTimer(1);
}

void WakeupChannel::arm(int64_t deadline) {
    if (timer_ < 0 || deadline == armedAt_)
        return;
    armedAt_ = setTimer(deadline) ? deadline : kUnknown;
}

bool WakeupChannel::setTimer(int64_t deadline) {
    itimerspec when{};
    if (deadline != kNever) {
        // Zero disarms a timerfd: a point at or before the clock's origin is long past anyway.
        const int64_t at = deadline > 0 ? deadline : 1;
        when.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
    }
    // Arming anew also clears an expiry not yet read, so the descriptor is readable only
    // once the new point has passed.
    return timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void WakeupChannel::drainSignal() {
    // Only a signal whose write has landed is taken; one whose write is still on its way
    // keeps the flag set, and the next acknowledgement takes it.
    uint64_t drained = 0;
    ssize_t got = 0;
    while ((got = read(event_, &drained, sizeof drained)) < 0 && errno == EINTR) {
    }
    if (got > 0)
        signalPending_.store(false);
}

void WakeupChannel::acknowledge() {
    if (event_ >= 0 && signalPending_.load())
        drainSignal();
}

void WakeupChannel::waitUntil(int64_t deadline, int64_t now) {
    if (epoll_ < 0) {
        // No descriptor could be made: a plain sleep, which a signal cannot cut short.
        if (deadline != kNever && deadline > now) {
            const timespec span{static_cast<time_t>((deadline - now) / 1'000'000'000),
                                static_cast<long>((deadline - now) % 1'000'000'000)};
            nanosleep(&span, nullptr);
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(readLock_);
        arm(deadline);
        reading_ = true;
    }
    // A read ends at the armed point, at a signal's point long past, or interrupted; each
    // just returns, and the caller looks at its timers and sleeps again.
    uint64_t expirations = 0;
    if (!signalPending_.load() && read(timer_, &expirations, sizeof expirations) < 0) {
        // Interrupted, with the timerfd still armed.
    }
    {
        // A read that ended disarmed the timerfd, and a signal may have set it since.
        const std::lock_guard<std::mutex> guard(readLock_);
        reading_ = false;
        armedAt_ = kUnknown;
    }
    acknowledge();
}

} // namespace auwrap::cf
