// How soon auwrap-host --window handles an X event: a private X server, the host showing the
// slider component, and the pointer pressed, moved and released on the slider through XTEST.
// Each figure runs from just before the event is sent to the moment the component's slider
// handles it (both on CLOCK_MONOTONIC): the press reaches -mouseDown: through
// -[NSApplication run] in the default mode; the motion and the release reach the slider's own
// tracking loop in the event tracking mode. The time the server takes to route the event is
// in it, so each is an upper bound on the time from the event's arrival to its handling.
//
// One JSON row per line on standard output (see Row.h); `--quick` runs briefly.
#include "FakePointer.h"
#include "PrivateXServer.h"
#include "Row.h"
#include "RunSettings.h"
#include "SliderLog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Each wait allows for a slow start or a loaded machine; a figure is never near these.
constexpr double kStartSeconds = 30.0;
constexpr double kEventSeconds = 5.0;

bool waitFor(const std::string& path, double seconds,
             const std::function<bool(const SliderLog&)>& ready) {
    const double end = monotonicSeconds() + seconds;
    for (;;) {
        if (ready(readSliderLog(path)))
            return true;
        if (monotonicSeconds() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void emitFigures(const std::string& size, const std::vector<double>& seconds, int asked) {
    Row row;
    row.size = size;
    row.library = "ours";
    row.role = Role::Ours;
    row.unit = "us";
    const auto overOneMs =
        std::count_if(seconds.begin(), seconds.end(), [](double value) { return value > 1e-3; });
    row.details = {{"events", seconds.size()}, {"over_1_ms", overOneMs}};
    if (seconds.size() != static_cast<size_t>(asked)) {
        row.valid = false;
        row.problem = "the slider did not handle every event within " +
                      std::to_string(static_cast<int>(kEventSeconds)) + " s";
    }
    const std::pair<const char*, double> figures[] = {
        {"X event to its handling in --window, p50", 0.5},
        {"X event to its handling in --window, p99", 0.99},
        {"X event to its handling in --window, max", 1.0},
    };
    for (const auto& [measure, fraction] : figures) {
        row.measure = measure;
        row.value = seconds.empty() ? 0 : percentile(seconds, fraction) * 1e6;
        emit(row);
    }
}

struct Latencies {
    std::vector<double> press;
    std::vector<double> motion;
    std::vector<double> release;
};

// One click with a move in the middle, from `from` to `to` on the slider's line. False when
// the slider missed one of the events.
bool clickAndMove(FakePointer& pointer, const std::string& logPath, int x, int to, int y,
                  Latencies& latencies) {
    const SliderLog before = readSliderLog(logPath);
    pointer.moveTo(x, y);
    const double pressed = monotonicSeconds();
    pointer.press();
    if (!waitFor(logPath, kEventSeconds,
                 [&](const SliderLog& log) { return log.downs.size() > before.downs.size(); }))
        return false;
    latencies.press.push_back(readSliderLog(logPath).downs.back() - pressed);
    // The knob's jump to the press sends the action too; the motion's own comes after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const size_t values = readSliderLog(logPath).values.size();
    const double moved = monotonicSeconds();
    pointer.moveTo(to, y);
    if (!waitFor(logPath, kEventSeconds,
                 [&](const SliderLog& log) { return log.values.size() > values; }))
        return false;
    latencies.motion.push_back(readSliderLog(logPath).values[values].time - moved);
    const double released = monotonicSeconds();
    pointer.release();
    if (!waitFor(logPath, kEventSeconds,
                 [&](const SliderLog& log) { return log.ups.size() > before.ups.size(); }))
        return false;
    latencies.release.push_back(readSliderLog(logPath).ups.back() - released);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const RunSettings settings = RunSettings::fromArguments(argc, argv);
    const int clicks = settings.pick(200, 30);
    if (!settings.wants("X event"))
        return 0;
    std::fprintf(stderr, "bench_x_events: %d clicks on a slider in auwrap-host --window\n", clicks);

    PrivateXServer server;
    std::string error;
    const std::string display = server.start(error);
    if (display.empty()) {
        std::fprintf(stderr, "bench_x_events: %s\n", error.c_str());
        return 1;
    }
    char folderTemplate[] = "/tmp/bench-x-events-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        std::perror("bench_x_events: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    const std::string logPath = (folder / "slider.log").string();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SLIDER_EFFECT_LOG", logPath.c_str(), 1);

    // Longer than any run needs: the host is ended once the clicks are done.
    std::vector<std::string> words{AUWRAP_HOST,      "--window",  "--component",
                                   SLIDER_COMPONENT, "--seconds", "3600"};
    std::vector<char*> hostArgv;
    for (std::string& word : words)
        hostArgv.push_back(word.data());
    hostArgv.push_back(nullptr);
    // What the back end says about a display without a window manager would drown the
    // bench's own lines; it is shown when the run fails.
    const std::string errPath = (folder / "host.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t host = -1;
    const int spawned =
        posix_spawn(&host, AUWRAP_HOST, &actions, nullptr, hostArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_x_events: cannot start %s\n", AUWRAP_HOST);
        std::filesystem::remove_all(folder);
        return 1;
    }

    Latencies latencies;
    FakePointer pointer;
    int status = 0;
    if (!waitFor(logPath, kStartSeconds,
                 [](const SliderLog& log) { return log.slider.has_value(); })) {
        std::fprintf(stderr, "bench_x_events: the slider never showed\n");
        status = 1;
    } else if (!pointer.connect(display, error)) {
        std::fprintf(stderr, "bench_x_events: %s\n", error.c_str());
        status = 1;
    } else {
        const SliderPlace place = *readSliderLog(logPath).slider;
        const int y = place.y + place.height / 2;
        const int left = place.x + place.width / 4;
        const int right = place.x + 3 * place.width / 4;
        for (int click = 0; click < clicks; ++click) {
            const bool even = click % 2 == 0;
            if (!clickAndMove(pointer, logPath, even ? left : right, even ? right : left, y,
                              latencies)) {
                pointer.release();
                break;
            }
        }
        emitFigures("pointer press, -[NSApplication run]", latencies.press, clicks);
        emitFigures("pointer motion, slider tracking", latencies.motion, clicks);
        emitFigures("pointer release, slider tracking", latencies.release, clicks);
    }
    kill(host, SIGTERM);
    waitpid(host, nullptr, 0);
    if (status != 0) {
        std::ifstream err(errPath);
        std::fprintf(stderr, "bench_x_events: the host said:\n%s",
                     std::string(std::istreambuf_iterator<char>(err), {}).c_str());
    }
    std::filesystem::remove_all(folder);
    return status;
}
