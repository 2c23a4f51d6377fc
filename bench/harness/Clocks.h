// The clocks and counters the benchmarks read, and the median that every repeated
// measurement reports.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

/// CPU time of the whole process, user and system, in nanoseconds: a figure that a busy
/// machine disturbs far less than wall time, since time spent waiting for a core is not in it.
inline int64_t processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// The monotonic clock every run loop here schedules on, in nanoseconds.
inline int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// CPU time and voluntary context switches (each one a sleep of the loop) so far.
struct Usage {
    int64_t cpuNs = 0;
    int64_t sleeps = 0;

    static Usage now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ns = [](const timeval& time) {
            return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 +
                   static_cast<int64_t>(time.tv_usec) * 1000;
        };
        return {ns(usage.ru_utime) + ns(usage.ru_stime), usage.ru_nvcsw};
    }
    Usage operator-(const Usage& earlier) const {
        return {cpuNs - earlier.cpuNs, sleeps - earlier.sleeps};
    }
};

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
