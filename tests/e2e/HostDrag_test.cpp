// A real pointer drags a slider in the host's window: the X server makes the press, the
// motions and the release, GNUstep's slider tracks them in a loop of its own (the event
// tracking mode), and the editor's idle pump keeps its pace all the while. The component
// writes what it sees to a file (slider/SliderLog.h); its times share the test's clock.
#include "HostProcess.h"
#include "PrivateXServer.h"
#include "slider/FakePointer.h"
#include "slider/SliderLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

// The view's pump, and a run long enough for a slow start on a loaded machine.
constexpr double kIdlePeriod = 0.065;
constexpr double kRunSeconds = 10.0;
// The drag: from the knob at the slider's left end to most of the way across, in steps a
// hand might make, for about a second.
constexpr int kDragSteps = 24;
constexpr auto kStepPause = std::chrono::milliseconds(50);
constexpr double kDragTo = 0.8;
constexpr double kPressSeconds = 2.0;

// Polls the component's file until `ready` holds for it or `seconds` have gone by.
bool waitFor(const std::string& path, double seconds,
             const std::function<bool(const SliderLog&)>& ready) {
    const double end = monotonicSeconds() + seconds;
    while (monotonicSeconds() < end) {
        if (ready(readSliderLog(path)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready(readSliderLog(path));
}

TEST(HostDragTest, ARealDragMovesTheSliderWhileTheEditorKeepsIdling) {
    PrivateXServer server;
    std::string error;
    const std::string display = server.start(error);
    if (display.empty())
        GTEST_SKIP() << error;
    ScratchFolder scratch;
    const std::string logPath = (scratch.path() / "slider.log").string();
    ScopedEnvironment onDisplay("DISPLAY", display);
    ScopedEnvironment logTo("SLIDER_EFFECT_LOG", logPath);

    HostRun run;
    std::thread host([&run] {
        run = runHost({"--window", "--component", SLIDER_COMPONENT, "--seconds",
                       std::to_string(kRunSeconds)});
    });
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable())
                thread.join();
        }
    } joinHost{host};

    ASSERT_TRUE(waitFor(logPath, kRunSeconds, [](const SliderLog& log) {
        return log.slider.has_value();
    })) << "the slider never said where it is on the screen";
    const SliderPlace place = *readSliderLog(logPath).slider;
    FakePointer pointer;
    ASSERT_TRUE(pointer.connect(display, error)) << error;

    const int y = place.y + place.height / 2;
    const int from = place.x + 6;
    const int to = place.x + static_cast<int>(kDragTo * place.width);
    // The slider tells its place once it is in a window; the server may map the window a
    // moment later. A press that went to the screen behind it is let go and made again.
    bool pressed = false;
    for (int attempt = 0; attempt < 3 && !pressed; ++attempt) {
        pointer.moveTo(from, y);
        pointer.press();
        pressed = waitFor(logPath, kPressSeconds,
                          [](const SliderLog& log) { return !log.downs.empty(); });
        if (!pressed)
            pointer.release();
    }
    ASSERT_TRUE(pressed) << "the slider got no press at (" << from << ", " << y << ")";
    for (int step = 1; step <= kDragSteps; ++step) {
        std::this_thread::sleep_for(kStepPause);
        pointer.moveTo(from + (to - from) * step / kDragSteps, y);
    }
    pointer.release();
    ASSERT_TRUE(waitFor(logPath, kRunSeconds, [](const SliderLog& log) {
        return !log.ups.empty();
    })) << "the slider's tracking never ended";

    const SliderLog log = readSliderLog(logPath);
    ASSERT_EQ(log.downs.size(), 1u);
    ASSERT_EQ(log.ups.size(), 1u);
    ASSERT_FALSE(log.values.empty()) << "the slider sent no value to the component";
    // The knob sits under the pointer: where it was let go, give or take the knob's width.
    EXPECT_GT(log.values.back().value, kDragTo - 0.2);
    EXPECT_LT(log.values.back().value, kDragTo + 0.1);
    EXPECT_GT(log.values.size(), 2u) << "a continuous slider reports along the drag";

    // The pump's pace during the slider's own loop: never faster than its period, and with
    // no gap many periods long, which a pump frozen by the tracking loop would leave.
    const double down = log.downs.front();
    const double up = log.ups.front();
    std::vector<double> moments{down};
    for (double idle : log.idles)
        if (idle > down && idle < up)
            moments.push_back(idle);
    moments.push_back(up);
    const double tracked = up - down;
    const auto idles = static_cast<double>(moments.size() - 2);
    double longestGap = 0;
    for (size_t index = 1; index < moments.size(); ++index)
        longestGap = std::max(longestGap, moments[index] - moments[index - 1]);
    EXPECT_GT(tracked, 0.8) << "the drag was tracked for less time than it took";
    EXPECT_GE(idles, tracked / kIdlePeriod / 2) << "over " << tracked << " s of tracking";
    EXPECT_LE(idles, tracked / kIdlePeriod + 2) << "over " << tracked << " s of tracking";
    EXPECT_LT(longestGap, 8 * kIdlePeriod);

    host.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

} // namespace
