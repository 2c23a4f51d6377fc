// Lateness: one repeating 10 ms timer on the real clock. Each firing notes when it ran.
//
//   against its aim: how late it ran after the point the library itself had it due at
//       (TimerLoop::dueNs); a library that schedules each firing from the last one aims
//       later and later, and this figure does not show that drift.
//   against the grid: how late firing k ran after start + k x 10 ms. A library that
//       drifts falls further and further behind the grid; so does one that drops a
//       firing (ours skips grid points it was too late for), by a whole period each time.
//   phase error: the same for the last firing of the run.
//
// The floor is a bare loop that waits on a timerfd armed for start + k x 10 ms on
// CLOCK_MONOTONIC with TFD_TIMER_ABSTIME: the closest the kernel wakes a thread to a point
// it was asked for on this machine, with no spinning and with the process's timer slack
// left as it is. A timerfd's expiry is exact, while every sleep that takes a timeout
// (clock_nanosleep, nanosleep, poll, ppoll, epoll_wait) may be deferred by the thread's
// timer slack (50 us for a thread of normal priority unless the process changes it): a
// clock_nanosleep loop is no floor.
// The cases take turns, a few seconds each, over several rounds. Percentiles are of one run;
// the median of the rounds is reported for each.
#include "Clocks.h"
#include "Families.h"
#include "Row.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kPeriodNs = 10'000'000;

struct Firing {
    int64_t ranNs;
    int64_t dueNs;
};

struct LatenessRun {
    TimerLoop* loop;
    std::vector<Firing> firings;
};

void Note(void* info) {
    auto* run = static_cast<LatenessRun*>(info);
    const int64_t ran = monotonicNs();
    run->firings.push_back({ran, run->loop->dueNs()});
}

struct Figures {
    double aimP50, aimP99, aimMax, gridP50, gridP99, gridMax, phase;
    double firings;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

Figures figuresOf(const std::vector<Firing>& firings, int64_t startNs) {
    std::vector<double> againstAim;
    std::vector<double> againstGrid;
    for (size_t k = 0; k < firings.size(); ++k) {
        const int64_t gridNs = startNs + static_cast<int64_t>(k + 1) * kPeriodNs;
        againstAim.push_back(static_cast<double>(firings[k].ranNs - firings[k].dueNs) / 1000);
        againstGrid.push_back(static_cast<double>(firings[k].ranNs - gridNs) / 1000);
    }
    return {percentile(againstAim, 0.5),
            percentile(againstAim, 0.99),
            percentile(againstAim, 1.0),
            percentile(againstGrid, 0.5),
            percentile(againstGrid, 0.99),
            percentile(againstGrid, 1.0),
            againstGrid.empty() ? 0 : againstGrid.back(),
            static_cast<double>(firings.size())};
}

Figures loopOnce(TimerLoopMaker make, double seconds) {
    const std::unique_ptr<TimerLoop> loop = make();
    LatenessRun run{loop.get(), {}};
    run.firings.reserve(static_cast<size_t>(seconds * 1e9 / kPeriodNs) + 16);
    const int64_t start = monotonicNs();
    loop->addRepeating(static_cast<double>(kPeriodNs) / 1e9, &Note, &run);
    loop->runFor(seconds);
    return figuresOf(run.firings, start);
}

/// Blocks until the monotonic clock reaches `due` (nanoseconds); returns false when the
/// wait could not be set up.
bool waitOnTimerfd(int timer, int64_t due) {
    itimerspec expiry{};
    expiry.it_value = {static_cast<time_t>(due / 1'000'000'000),
                       static_cast<long>(due % 1'000'000'000)};
    if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &expiry, nullptr) != 0)
        return false;
    uint64_t expirations = 0;
    while (read(timer, &expirations, sizeof expirations) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

/// Runs `measure` on a thread of its own. Once this thread has run its Foundation loop (the
/// case driven by NSRunLoop), our loop's runs on it wait in that loop, the two being one loop
/// per thread; every other case, the floor too, runs on a new thread that has none.
template <typename Measure> Figures onThreadWithoutFoundationLoop(Measure measure) {
    Figures figures{};
    std::thread([&] { figures = measure(); }).join();
    return figures;
}

Figures floorOnce(double seconds) {
    std::vector<Firing> firings;
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const int64_t start = monotonicNs();
    const auto count = static_cast<int64_t>(seconds * 1e9 / kPeriodNs);
    firings.reserve(static_cast<size_t>(count));
    for (int64_t k = 1; timer >= 0 && k <= count; ++k) {
        const int64_t due = start + k * kPeriodNs;
        if (!waitOnTimerfd(timer, due))
            break;
        firings.push_back({monotonicNs(), due});
    }
    if (timer >= 0)
        close(timer);
    return figuresOf(firings, start);
}

void emitFigures(const std::string& library, Role role, const std::vector<Figures>& runs,
                 const std::string& size) {
    const auto medianOf = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& figures : runs)
            values.push_back(figures.*field);
        return median(values);
    };
    Row row;
    row.size = size;
    row.library = library;
    row.role = role;
    row.unit = "us late";
    row.details = {{"firings", medianOf(&Figures::firings)}, {"repetitions", runs.size()}};
    const std::pair<const char*, double Figures::*> measures[] = {
        {"10 ms timer: lateness vs aim, p50", &Figures::aimP50},
        {"10 ms timer: lateness vs aim, p99", &Figures::aimP99},
        {"10 ms timer: lateness vs aim, max", &Figures::aimMax},
        {"10 ms timer: lateness vs grid, p50", &Figures::gridP50},
        {"10 ms timer: lateness vs grid, p99", &Figures::gridP99},
        {"10 ms timer: lateness vs grid, max", &Figures::gridMax},
        {"10 ms timer: phase error at the end", &Figures::phase},
    };
    for (const auto& [measure, field] : measures) {
        row.measure = measure;
        row.value = medianOf(field);
        emit(row);
    }
}

} // namespace

void measureLateness(const RunSettings& settings) {
    struct Case {
        std::string library;
        Role role;
        std::string size;
        std::function<Figures(double)> once;
        std::vector<Figures> runs;
    };
    const double seconds = settings.pick(3.0, 1.0);
    const int rounds = settings.pick(5, 1);
    const std::string size = settings.quick ? "1 s" : "3 s";
    std::vector<Case> cases;
    const auto onThreadOfItsOwn = [](TimerLoopMaker make) {
        return [make](double span) {
            return onThreadWithoutFoundationLoop([&] { return loopOnce(make, span); });
        };
    };
    for (const ComparedLoop& compared : comparedLoops())
        if (beginCase(settings, "10 ms timer: " + std::string(compared.library)))
            cases.push_back({compared.library,
                             compared.ours ? Role::Ours : Role::Peer,
                             size,
                             onThreadOfItsOwn(compared.make),
                             {}});
    if (beginCase(settings, "10 ms timer: ours, driven by NSRunLoop")) {
        const auto once = [](double span) {
            return loopOnce(&makeCFRunLoopTimersDrivenByFoundation, span);
        };
        cases.push_back({"ours", Role::Ours, size + kDrivenByFoundation, once, {}});
    }
    if (beginCase(settings, "10 ms timer: timerfd")) {
        const auto once = [](double span) {
            return onThreadWithoutFoundationLoop([&] { return floorOnce(span); });
        };
        cases.push_back({"timerfd", Role::Floor, size, once, {}});
    }
    // Round by round, each case in turn: the machine's wake-ups drift over a run by more than
    // the differences measured here, and each case then meets the same drift.
    for (int round = 0; round < rounds; ++round)
        for (Case& measured : cases)
            measured.runs.push_back(measured.once(seconds));
    for (const Case& measured : cases)
        emitFigures(measured.library, measured.role, measured.runs, measured.size);
}
