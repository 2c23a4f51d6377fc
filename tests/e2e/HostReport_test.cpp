// What auwrap-host reports after showing views: exact on the manual clock, plausible on the
// real one, and honest about what a component without the demo's monitor cannot tell.
#include "HostProcess.h"

#include "DemoEffectMonitor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The periods the view's idle pump and the shared timer run at, in single precision as
// they are computed.
constexpr double kIdlePeriod = 0.0650000050663948;
constexpr double kTickPeriod = 0.010000000707805157;

struct ExpectedRun {
    int idleCalls = 0;
    int refits = 0;
    int globalTicks = 0;
    json editorRect;
    json viewFrames;
};

// Plays the run through: the views idle the one editor in turn, every sixteenth idle
// changes its rectangle, and each view refits when its own idle finds the rectangle
// changed. The shared timer ticks from the moment the first view opens the editor.
ExpectedRun expectedRun(int views, double seconds) {
    ExpectedRun expected;
    const int rounds = static_cast<int>(std::floor(seconds / kIdlePeriod));
    int width = kDemoEditorInitialWidth;
    int height = kDemoEditorInitialHeight;
    bool grow = true;
    std::vector<std::pair<int, int>> frames(views, {width, height});
    for (int round = 0; round < rounds; ++round) {
        for (auto& frame : frames) {
            if (++expected.idleCalls % kDemoEditorResizeInterval == 0) {
                width += grow ? kDemoEditorResizeStepWidth : -kDemoEditorResizeStepWidth;
                height += grow ? kDemoEditorResizeStepHeight : -kDemoEditorResizeStepHeight;
                grow = !grow;
            }
            if (frame != std::make_pair(width, height)) {
                frame = {width, height};
                ++expected.refits;
            }
        }
    }
    expected.globalTicks = static_cast<int>(std::floor(seconds / kTickPeriod)) + 1;
    expected.editorRect = json::array({0, 0, width, height});
    expected.viewFrames = json::array();
    for (const auto& [frameWidth, frameHeight] : frames)
        expected.viewFrames.push_back(json::array({0, 0, frameWidth, frameHeight}));
    return expected;
}

json parseReport(const HostRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return json::parse(run.out, nullptr, false);
}

struct RunCase {
    int views;
    double seconds;
};

class ManualClockRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ManualClockRunTest, ReportIsExact) {
    const auto [views, seconds] = GetParam();
    const json report =
        parseReport(runHost({"--manual-clock", "--json", "--views", std::to_string(views),
                             "--seconds", std::to_string(seconds)}));
    ASSERT_TRUE(report.is_object());
    const ExpectedRun expected = expectedRun(views, seconds);

    EXPECT_EQ(report["component"], "Velmaric: DemoEffect");
    EXPECT_EQ(report["views"], views);
    EXPECT_DOUBLE_EQ(report["seconds"].get<double>(), seconds);
    EXPECT_DOUBLE_EQ(report["elapsed_s"].get<double>(), seconds);
    EXPECT_EQ(report["monitored"], true);
    EXPECT_EQ(report["open_calls"], views);
    EXPECT_EQ(report["close_calls"], views);
    EXPECT_EQ(report["idle_calls"], views * static_cast<int>(std::floor(seconds / kIdlePeriod)));
    EXPECT_EQ(report["idle_calls"], expected.idleCalls);
    EXPECT_EQ(report["refits"], expected.refits);
    EXPECT_EQ(report["global_ticks"], expected.globalTicks);
    EXPECT_EQ(report["editor_rect"], expected.editorRect);
    EXPECT_EQ(report["view_frames"], expected.viewFrames);
}

void PrintTo(const RunCase& run, std::ostream* out) {
    *out << run.views << " views for " << run.seconds << " s";
}

// With five views for half a second the last change comes from the second view in the
// last round: the first view has idled already and keeps the earlier frame.
INSTANTIATE_TEST_SUITE_P(Runs, ManualClockRunTest,
                         ::testing::Values(RunCase{2, 2.0}, RunCase{1, 2.0}, RunCase{3, 1.0},
                                           RunCase{5, 0.5}),
                         [](const auto& info) {
                             return std::to_string(info.param.views) + "views" +
                                    std::to_string(static_cast<int>(info.param.seconds * 10)) +
                                    "tenths";
                         });

TEST(HostReportTest, TwoViewsForTwoSecondsEndFittedToTheEditor) {
    const json report =
        parseReport(runHost({"--manual-clock", "--json", "--views", "2", "--seconds", "2"}));
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["idle_calls"], 60);
    EXPECT_EQ(report["global_ticks"], 200);
    EXPECT_EQ(report["editor_rect"], json::array({0, 0, 440, 320}));
    for (const json& frame : report["view_frames"])
        EXPECT_EQ(frame, report["editor_rect"]);
}

TEST(HostReportTest, TextReportHasOneLinePerItem) {
    const HostRun run = runHost({"--manual-clock", "--views", "2", "--seconds", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* line :
         {"views         2\n", "seconds       2\n", "elapsed_s     2.000\n", "open_calls    2\n",
          "close_calls   2\n", "idle_calls    60\n", "refits        6\n", "global_ticks  200\n",
          "editor_rect   [0, 0, 440, 320]\n", "view_frames   [0, 0, 440, 320] [0, 0, 440, 320]\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << run.out;
    EXPECT_EQ(run.out.find("unknown"), std::string::npos);
}

TEST(HostReportTest, DefaultComponentIsTheDemoOfTheSameBuild) {
    const json report = parseReport(runHost({"--manual-clock", "--json", "--seconds", "0.1"}));
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["component"], "Velmaric: DemoEffect");
    EXPECT_EQ(std::filesystem::path(report["component_path"].get<std::string>()),
              std::filesystem::path(DEMO_COMPONENT).lexically_normal());
    EXPECT_EQ(report["views"], 1);
}

TEST(HostReportTest, RealClockRunIsRoughlyRight) {
    const json report = parseReport(runHost({"--json", "--views", "2", "--seconds", "0.3"}));
    ASSERT_TRUE(report.is_object());
    // 0.3 s holds four idles per view and about thirty ticks; a loaded machine may lose some.
    // The pumps start as the views are made, before the run: a slow start (a sanitized build
    // on a busy machine) adds idles, at most one per view for each 65 ms it took.
    EXPECT_GE(report["elapsed_s"].get<double>(), 0.3);
    EXPECT_LT(report["elapsed_s"].get<double>(), 2.0);
    EXPECT_EQ(report["open_calls"], 2);
    EXPECT_EQ(report["close_calls"], 2);
    EXPECT_GE(report["idle_calls"].get<int>(), 2);
    EXPECT_LE(report["idle_calls"].get<int>(), 2 * 31);
    EXPECT_GE(report["global_ticks"].get<int>(), 5);
    EXPECT_LE(report["global_ticks"].get<int>(), 31);
    for (const json& frame : report["view_frames"])
        EXPECT_EQ(frame, report["editor_rect"]);
}

TEST(HostReportTest, ComponentWithoutMonitorLeavesEditorCountersUnknown) {
    const std::string component = FIXTURE_FOLDER "/Unmonitored.component";
    const json report = parseReport(runHost({"--manual-clock", "--json", "--views", "3",
                                             "--seconds", "0.5", "--component", component}));
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["monitored"], false);
    for (const char* key :
         {"open_calls", "close_calls", "idle_calls", "global_ticks", "editor_rect"})
        EXPECT_TRUE(report[key].is_null()) << key;
    // What the host sees for itself it still reports: each view was fitted once, from the
    // nib's size to the editor's.
    EXPECT_EQ(report["refits"], 3);
    EXPECT_EQ(report["view_frames"],
              json::array({json::array({0, 0, FIXTURE_EDITOR_WIDTH, FIXTURE_EDITOR_HEIGHT}),
                           json::array({0, 0, FIXTURE_EDITOR_WIDTH, FIXTURE_EDITOR_HEIGHT}),
                           json::array({0, 0, FIXTURE_EDITOR_WIDTH, FIXTURE_EDITOR_HEIGHT})}));

    const HostRun text = runHost({"--manual-clock", "--seconds", "0.5", "--component", component});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("idle_calls    unknown\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("note: the component offers no editor monitor"), std::string::npos)
        << text.out;
}

} // namespace
