// How close to a point on CLOCK_MONOTONIC each way of waiting for it wakes a thread here:
// the kernel alone, no event loop. The ways take turns, one wait each per round, so that
// every way meets the same drift of the machine; a round is 10 ms per way.
//
//   read timerfd        a blocking read of a timerfd armed at the point (TFD_TIMER_ABSTIME)
//   poll timerfd        poll() without a timeout on that timerfd, then the read
//   epoll set           epoll_wait() without a timeout on an epoll set holding it and an
//                       eventfd: what another event loop that shares a thread with ours does
//   clock_nanosleep     TIMER_ABSTIME on CLOCK_MONOTONIC
//   ppoll timeout       ppoll() of an eventfd with the time left as its timeout
//
// A timerfd's expiry is exact; a sleep given a timeout may be deferred by the thread's timer
// slack (50 us unless the process changes it). Prints p50, p90 and p99 of each, in us.
//
// Usage: bench_kernel_waits [ROUNDS]   (default 500: some 25 s)
#include "Clocks.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int64_t kPeriodNs = 10'000'000;

timespec timespecOf(int64_t ns) {
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

void armAt(int timer, int64_t due) {
    itimerspec expiry{};
    expiry.it_value = timespecOf(due);
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &expiry, nullptr);
}

void take(int timer) {
    uint64_t expirations = 0;
    if (read(timer, &expirations, sizeof expirations) < 0)
        std::perror("bench_kernel_waits: read");
}

struct Way {
    const char* name;
    std::function<void(int64_t due)> wait;
    std::vector<double> lateUs;
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int blocking = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const int polled = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    const int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int set = epoll_create1(EPOLL_CLOEXEC);
    if (blocking < 0 || polled < 0 || event < 0 || set < 0) {
        std::perror("bench_kernel_waits");
        return 1;
    }
    for (const int fd : {polled, event}) {
        epoll_event watched{};
        watched.events = EPOLLIN;
        watched.data.fd = fd;
        epoll_ctl(set, EPOLL_CTL_ADD, fd, &watched);
    }

    std::vector<Way> ways;
    ways.push_back({"read timerfd",
                    [&](int64_t due) {
                        armAt(blocking, due);
                        take(blocking);
                    },
                    {}});
    ways.push_back({"poll timerfd",
                    [&](int64_t due) {
                        armAt(polled, due);
                        pollfd ready{polled, POLLIN, 0};
                        poll(&ready, 1, -1);
                        take(polled);
                    },
                    {}});
    ways.push_back({"epoll set",
                    [&](int64_t due) {
                        armAt(polled, due);
                        epoll_event ready[2];
                        epoll_wait(set, ready, 2, -1);
                        take(polled);
                    },
                    {}});
    ways.push_back({"clock_nanosleep",
                    [](int64_t due) {
                        const timespec at = timespecOf(due);
                        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
                    },
                    {}});
    ways.push_back({"ppoll timeout",
                    [&](int64_t due) {
                        const timespec left = timespecOf(std::max<int64_t>(0, due - monotonicNs()));
                        pollfd ready{event, POLLIN, 0};
                        ppoll(&ready, 1, &left, nullptr);
                    },
                    {}});

    int64_t due = monotonicNs() + kPeriodNs;
    for (int round = 0; round < rounds; ++round) {
        for (Way& way : ways) {
            due += kPeriodNs;
            way.wait(due);
            way.lateUs.push_back(static_cast<double>(monotonicNs() - due) / 1000);
        }
    }
    std::printf("%-16s %9s %9s %9s   (us late, %d waits each)\n", "way", "p50", "p90", "p99",
                rounds);
    for (const Way& way : ways)
        std::printf("%-16s %9.1f %9.1f %9.1f\n", way.name, percentile(way.lateUs, 0.5),
                    percentile(way.lateUs, 0.9), percentile(way.lateUs, 0.99));
    return 0;
}
