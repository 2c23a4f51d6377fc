// How auwrap-host fails: bad usage is 2; anything it cannot have on the way from the
// component to a view is 1, said in one line of its own on stderr, with nothing on stdout.
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& usage, std::ostream* out) {
    *out << usage.name;
}

class BadUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BadUsageTest, ExitsWithTwoAndSaysWhy) {
    std::vector<std::string> arguments{"--manual-clock"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const HostRun run = runHost(arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadUsageTest,
                         ::testing::Values(UsageCase{"NoViews", {"--views", "0"}},
                                           UsageCase{"TooManyViews", {"--views", "65"}},
                                           UsageCase{"ViewsNotANumber", {"--views", "two"}},
                                           UsageCase{"ViewsMissingItsValue", {"--views"}},
                                           UsageCase{"ZeroSeconds", {"--seconds", "0"}},
                                           UsageCase{"NegativeSeconds", {"--seconds", "-1"}},
                                           UsageCase{"OverAnHour", {"--seconds", "3600.5"}},
                                           UsageCase{"SecondsNotANumber", {"--seconds", "nan"}},
                                           UsageCase{"UnknownOption", {"--bogus"}},
                                           UsageCase{"StrayArgument", {"stray"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostUsageTest, HelpListsEveryOptionAndSucceeds) {
    const HostRun run = runHost({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--component", "--views", "--seconds", "--json", "--trace", "--manual-clock"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(HostUsageTest, LimitsThemselvesAreAccepted) {
    EXPECT_EQ(runHost({"--manual-clock", "--views", "64", "--seconds", "0.07"}).exitCode, 0);
    EXPECT_EQ(runHost({"--manual-clock", "--seconds", "3600", "--json"}).exitCode, 0);
}

// Makes the component the host is pointed at, broken in one way.
using ComponentMaker = std::function<fs::path(const ScratchFolder&)>;

struct UnavailableCase {
    const char* name;
    ComponentMaker component;
    const char* message;
};

fs::path demoAlone(const ScratchFolder& scratch) {
    return scratch.copy(DEMO_COMPONENT);
}

// The demo beside a copy of the view bundle, which `breakBundle` then spoils.
fs::path demoBesideBundle(const ScratchFolder& scratch,
                          const std::function<void(const fs::path&)>& breakBundle) {
    breakBundle(scratch.copy(VIEW_BUNDLE));
    return scratch.copy(DEMO_COMPONENT);
}

const UnavailableCase kUnavailable[] = {
    {"MissingComponent", [](const ScratchFolder& s) { return s.path() / "Nowhere.component"; },
     "cannot register component"},
    {"ComponentWithoutExecutable",
     [](const ScratchFolder& s) {
         const fs::path component = demoAlone(s);
         fs::remove(component / "DemoEffect");
         return component;
     },
     "cannot register component"},
    {"ViewBundleMissing", demoAlone, "no view bundle at"},
    {"FactoryClassMissing",
     [](const ScratchFolder&) { return fs::path(FIXTURE_FOLDER "/NoSuchFactory.component"); },
     "no class \"NoSuchFactory\" in view bundle"},
    {"ClassIsNoViewFactory",
     [](const ScratchFolder&) { return fs::path(FIXTURE_FOLDER "/NotAFactory.component"); },
     "class \"AUWrapCocoaView\" does not adopt AUCocoaUIBase"},
};

void PrintTo(const UnavailableCase& unavailable, std::ostream* out) {
    *out << unavailable.name;
}

class UnavailableTest : public ::testing::TestWithParam<UnavailableCase> {};

TEST_P(UnavailableTest, ExitsWithOneAndOneLine) {
    ScratchFolder scratch;
    const fs::path component = GetParam().component(scratch);
    const HostRun run = runHost({"--manual-clock", "--component", component.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = run.errLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("auwrap-host: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().message), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Components, UnavailableTest, ::testing::ValuesIn(kUnavailable),
                         [](const auto& info) { return std::string(info.param.name); });

// The platform says what it could not do on its own line before the host's.
TEST(HostFailureTest, BrokenViewBundleEndsWithTheHostsLine) {
    struct Case {
        const char* name;
        const char* removed;
        const char* message;
    };
    const Case cases[] = {
        {"no nib", "Resources/AUWrapCocoaView.xib", "answered no view to request 1 of 2"},
        {"no executable", "AUWrapCocoaView", "cannot load view bundle"},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const fs::path component = demoBesideBundle(
            scratch, [&](const fs::path& bundle) { fs::remove(bundle / c.removed); });
        const HostRun run =
            runHost({"--manual-clock", "--views", "2", "--component", component.string()});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        const std::vector<std::string> lines = run.errLines();
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back().rfind("auwrap-host: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_NE(lines.back().find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
}

// An exception from the plug-in's code, of either kind, during a request or a tick ends the
// run with one line that names it; the platform may have its say on lines before it.
TEST(HostFailureTest, ExceptionsFromTheEditorEndTheRunWithTheirName) {
    struct Case {
        const char* component;
        const char* message;
    };
    const Case cases[] = {
        {"ThrowsInOpen",
         "a view request raised C++ exception std::runtime_error: the editor cannot open"},
        {"ThrowsInIdle", "a run-loop callout raised C++ exception std::out_of_range: the "
                         "editor idled out of range"},
        {"RaisesInOpen", "a view request raised Objective-C exception NSInvalidArgumentException"},
        {"RaisesInIdle", "a run-loop callout raised Objective-C exception FixtureIdleFailure: "
                         "the editor gave up idling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const HostRun run = runHost({"--manual-clock", "--views", "2", "--component",
                                     std::string(FIXTURE_FOLDER "/") + c.component + ".component"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = run.errLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(std::string("auwrap-host: ") + c.message, 0), 0u) << run.err;
    }
}

TEST(HostFailureTest, UnwritableTraceFailsBeforeAnythingRuns) {
    ScratchFolder scratch;
    const HostRun run = runHost(
        {"--manual-clock", "--trace", (scratch.path() / "no/such/folder/run.json").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write the trace"), std::string::npos) << run.err;
}

} // namespace
