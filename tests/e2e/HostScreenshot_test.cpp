// auwrap-host puts the view into a real window and captures it: the picture has the
// editor's size at its moment and the demo's panel where the panel draws it. Without a
// display the host brings its own virtual one; runs that ask for no window never touch one.
#include "HostProcess.h"
#include "PngPicture.h"

#include "DemoEffectMonitor.h"
#include "DemoPanelLook.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

bool xvfbInstalled() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (size_t begin = 0; begin <= folders.size();) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        if (end > begin &&
            access((folders.substr(begin, end - begin) + "/Xvfb").c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// Channels may differ by rounding between colour spaces.
bool near(Rgb actual, DemoPanelColour expected) {
    auto close = [](int a, int b) { return a - b <= 3 && b - a <= 3; };
    return close(actual.red, expected.red) && close(actual.green, expected.green) &&
           close(actual.blue, expected.blue);
}

std::string describe(Rgb colour) {
    return "rgb(" + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " +
           std::to_string(colour.blue) + ")";
}

// The panel's band runs across the top, its body fills the rest, and its text stays at the
// left: the corners and the right half show whether the panel has the picture's size and
// the right way up.
void expectPanel(const PngPicture& picture) {
    const int w = picture.width;
    const int h = picture.height;
    const int band = kDemoPanelBandHeight;
    struct Sample {
        int x;
        int y;
        DemoPanelColour colour;
    };
    const Sample samples[] = {
        {2, 2, kDemoPanelBandColour},
        {w - 3, 2, kDemoPanelBandColour},
        {w / 2, band - 3, kDemoPanelBandColour},
        {w - 3, band + 2, kDemoPanelBodyColour},
        {2, h - 3, kDemoPanelBodyColour},
        {w - 3, h - 3, kDemoPanelBodyColour},
        {w / 2 + kDemoPanelTextMaxWidth / 2, h / 2, kDemoPanelBodyColour},
    };
    for (const Sample& sample : samples)
        EXPECT_TRUE(near(picture.at(sample.x, sample.y), sample.colour))
            << "at (" << sample.x << ", " << sample.y << ") of " << w << " x " << h << ": "
            << describe(picture.at(sample.x, sample.y));
}

class HostScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr && !xvfbInstalled())
            GTEST_SKIP() << "no DISPLAY and no Xvfb on PATH: install xvfb (scripts/setup)";
    }

    PngPicture capture(const std::vector<std::string>& arguments, HostRun& run) {
        std::vector<std::string> withFile{"--screenshot", picturePath()};
        withFile.insert(withFile.end(), arguments.begin(), arguments.end());
        run = runHost(withFile);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "") << "the back end has nothing to say about a window it can show";
        PngPicture picture;
        std::string error;
        EXPECT_TRUE(readPng(picturePath(), picture, error)) << error;
        return picture;
    }

    std::string picturePath() const { return (scratch.path() / "view.png").string(); }

    ScratchFolder scratch;
};

struct MomentCase {
    double seconds;
    int width;
    int height;
};

void PrintTo(const MomentCase& moment, std::ostream* out) {
    *out << moment.seconds << " s";
}

class ScreenshotMomentTest : public HostScreenshotTest,
                             public ::testing::WithParamInterface<MomentCase> {};

// On the manual clock the moment is exact: before the editor's first change of size and
// after it.
TEST_P(ScreenshotMomentTest, ShowsThePanelAtTheEditorsSizeOfThatMoment) {
    const MomentCase moment = GetParam();
    HostRun run;
    const PngPicture picture = capture(
        {"--manual-clock", "--seconds", "2", "--screenshot-at", std::to_string(moment.seconds)},
        run);
    EXPECT_EQ(picture.width, moment.width);
    EXPECT_EQ(picture.height, moment.height);
    expectPanel(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ScreenshotMomentTest,
    ::testing::Values(MomentCase{0.5, kDemoEditorInitialWidth, kDemoEditorInitialHeight},
                      MomentCase{1.5, kDemoEditorInitialWidth + kDemoEditorResizeStepWidth,
                                 kDemoEditorInitialHeight + kDemoEditorResizeStepHeight}));

// On the real clock, at the end of the run: the picture has the size the report gives the
// editor, and the window changed nothing the report counts.
TEST_F(HostScreenshotTest, AtTheEndOfARealRunMatchesTheReport) {
    HostRun run;
    const PngPicture picture = capture({"--seconds", "1.2", "--json"}, run);
    const json report = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    EXPECT_EQ(json::array({0, 0, picture.width, picture.height}), report["editor_rect"]);
    EXPECT_EQ(report["refits"],
              report["idle_calls"].get<int>() >= kDemoEditorResizeInterval ? 1 : 0);
    expectPanel(picture);
}

TEST_F(HostScreenshotTest, WithoutADisplayTheHostBringsItsOwn) {
    ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
    HostRun run;
    const PngPicture picture = capture({"--manual-clock", "--seconds", "0.5"}, run);
    EXPECT_EQ(picture.width, kDemoEditorInitialWidth);
    expectPanel(picture);
}

// On Linux a backslash is a byte of a file name like any other: a component, its view
// bundle with its nib, the trace and the picture in a folder named `a\b` work as anywhere.
TEST_F(HostScreenshotTest, AFolderNamedWithABackslashWorksEndToEnd) {
    namespace fs = std::filesystem;
    const fs::path folder = scratch.path() / "a\\b";
    fs::create_directory(folder);
    for (const fs::path& source : {fs::path(DEMO_COMPONENT), fs::path(VIEW_BUNDLE)})
        fs::copy(source, folder / source.filename(), fs::copy_options::recursive);
    const fs::path trace = folder / "run.json";
    const fs::path picturePath = folder / "view.png";
    const HostRun run = runHost({"--manual-clock", "--seconds", "0.5", "--json", "--component",
                                 (folder / "DemoEffect.component").string(), "--trace",
                                 trace.string(), "--screenshot", picturePath.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const json report = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    EXPECT_EQ(report["open_calls"], 1);
    EXPECT_FALSE(json::parse(std::ifstream(trace), nullptr, false).is_discarded());
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(readPng(picturePath.string(), picture, error)) << error;
    EXPECT_EQ(picture.width, kDemoEditorInitialWidth);
    expectPanel(picture);
}

struct BadScreenshotUsage {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const BadScreenshotUsage& usage, std::ostream* out) {
    *out << usage.name;
}

class BadScreenshotUsageTest : public ::testing::TestWithParam<BadScreenshotUsage> {};

TEST_P(BadScreenshotUsageTest, ExitsWithTwoBeforeAnythingRuns) {
    const HostRun run = runHost(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BadScreenshotUsageTest,
    ::testing::Values(BadScreenshotUsage{"ScreenshotToNoFile", {"--screenshot", ""}},
                      BadScreenshotUsage{"MomentWithoutScreenshot", {"--screenshot-at", "1"}},
                      BadScreenshotUsage{
                          "MomentAfterTheRun",
                          {"--screenshot", "x.png", "--seconds", "1", "--screenshot-at", "1.5"}},
                      BadScreenshotUsage{"MomentBeforeTheRun",
                                         {"--screenshot", "x.png", "--screenshot-at", "-1"}},
                      BadScreenshotUsage{"MomentNotANumber",
                                         {"--screenshot", "x.png", "--screenshot-at", "nan"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One line saying what is missing, and exit status 1, before anything runs.
TEST(HostDisplayTest, WhatIsMissingForAWindowIsSaidInOneLine) {
    ScratchFolder scratch;
    const std::string picture = (scratch.path() / "view.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> display;
        std::optional<std::string> path;
        const char* message;
    };
    const Case cases[] = {
        {"no Xvfb", {"--screenshot", picture}, std::nullopt, "/nonexistent", "Xvfb"},
        {"window without a display",
         {"--window"},
         std::nullopt,
         std::nullopt,
         "DISPLAY is not set"},
        {"unreachable display",
         {"--screenshot", picture},
         ":65000",
         std::nullopt,
         "cannot connect to the X server of DISPLAY :65000"},
        {"unwritable file",
         {"--screenshot", "/nonexistent/view.png"},
         std::nullopt,
         std::nullopt,
         "cannot write the screenshot to /nonexistent/view.png: No such file"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment display("DISPLAY", c.display);
        std::optional<ScopedEnvironment> path;
        if (c.path)
            path.emplace("PATH", *c.path);
        const HostRun run = runHost(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        const std::vector<std::string> lines = run.errLines();
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << run.err;
        EXPECT_EQ(lines[0].rfind("auwrap-host: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.name << ": " << lines[0];
    }
}

// A display that does not exist is never reached for: a headless run does not look.
TEST(HostDisplayTest, AHeadlessRunNeverConnectsToADisplay) {
    ScopedEnvironment unreachable("DISPLAY", ":65000");
    const HostRun run = runHost({"--manual-clock", "--seconds", "0.5"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

} // namespace
