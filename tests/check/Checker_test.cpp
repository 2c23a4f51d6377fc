// auwrap-host --check run as a process: the shipped bundle and the demo pass every check,
// and each view bundle with a fault fails the check made for that fault, whether the fault
// shows as a finding, a crash or a hang.
#include "HostProcess.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>

namespace {

// The eleven names the full run must report, no more and no fewer; the table, the JSON and the
// help text are all checked against this set, so a new check in the host needs its name added here
// too.
const std::set<std::string> kEveryCheck = {
    "attach-release",     "two-views",   "outlives-unit",    "late-pool",
    "tracking-mode",      "host-resize", "application-loop", "nested-run",
    "request-in-callout", "cycles",      "editor-contract"};

// Maps a fixture name to its bundle in the directory the build passes as CHECK_FIXTURES:
// fixture("FaultySound") gives CHECK_FIXTURES + "/FaultySound.component".
std::string fixture(const std::string& name) {
    return std::string(CHECK_FIXTURES) + "/" + name + ".component";
}

// Parsing without exceptions turns output that does not parse into a value that is no object, so
// the tests get an empty array and fail on their own assertions, with the output printed, instead
// of throwing.
nlohmann::json checksOf(const HostRun& run) {
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    return report.is_object() ? report["checks"] : nlohmann::json::array();
}

// Gives null when no check has that name; callers that read the check's fields assert is_object
// first.
nlohmann::json checkNamed(const nlohmann::json& checks, const std::string& name) {
    for (const nlohmann::json& check : checks)
        if (check["name"] == name)
            return check;
    return nullptr;
}

TEST(CheckerTest, TheShippedBundleAndTheDemoPassEveryCheck) {
    // With no --component the host checks its own bundle and the demo; the run needs exit code 0
    // and a passed flag on every entry, and the set comparison catches a check that is missing or
    // extra.
    const HostRun run = runHost({"--check", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const nlohmann::json checks = checksOf(run);
    std::set<std::string> names;
    for (const nlohmann::json& check : checks) {
        names.insert(check["name"].get<std::string>());
        EXPECT_TRUE(check["passed"].get<bool>()) << check.dump();
    }
    EXPECT_EQ(names, kEveryCheck);
    const nlohmann::json figures = checkNamed(checks, "cycles")["figures"];
    // The cycles check runs 1000 cycles and must leave no views and no timers behind.
    EXPECT_EQ(figures["cycles"], 1000);
    EXPECT_EQ(figures["views_left"], 0);
    EXPECT_EQ(figures["timers_left"], 0);
    EXPECT_LE(figures["bytes_per_cycle"].get<double>(),
              figures["bytes_per_cycle_limit"].get<double>());
    // A bare nib load is expected to cost more than the limit allows a whole cycle, which shows
    // the limit would catch that cost.
    EXPECT_GT(figures["bytes_per_bare_nib_load"].get<double>(),
              figures["bytes_per_cycle_limit"].get<double>())
        << "the comparison shows what a nib shipped as a .xib would keep";
}

// The fixture's sound build passes everything, so what fails below is the fault alone; and
// the table names every check. Its component answers no editor monitor, so the editor's
// contract is neither passed nor failed: the table says it cannot tell, and why.
TEST(CheckerTest, ASoundBundleOfTheTestsPassesAndTheTableListsEveryCheck) {
    const HostRun run = runHost({"--check", "--component", fixture("FaultySound")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const std::string& name : kEveryCheck) {
        // Both verdicts are padded to eight characters, the width of the table's column.
        const std::string verdict = name == "editor-contract" ? "unknown " : "pass    ";
        // A row is a newline, then the name padded to 20 columns, then the verdict; "cycles" gets
        // 14 spaces and the longest name, "request-in-callout", gets 2, so 20 minus the size never
        // wraps.
        EXPECT_NE(run.out.find("\n" + name + std::string(20 - name.size(), ' ') + verdict),
                  std::string::npos)
            << name << "\n"
            << run.out;
    }
    EXPECT_NE(run.out.find("cannot tell: the component answers no editor monitor"),
              std::string::npos)
        << run.out;
    // Eleven checks split as 10 passed and 1 that cannot tell, and the exit code of 0 above shows
    // that a cannot-tell verdict does not fail the run.
    EXPECT_NE(run.out.find("11 checks: 10 passed, 0 failed, 1 cannot tell"), std::string::npos)
        << run.out;

    // Running editor-contract alone as JSON shows how cannot-tell is encoded: passed is false and
    // cannot_tell is true.
    const HostRun json =
        runHost({"--check", "editor-contract", "--json", "--component", fixture("FaultySound")});
    const nlohmann::json check = checkNamed(checksOf(json), "editor-contract");
    ASSERT_TRUE(check.is_object()) << json.out << json.err;
    EXPECT_FALSE(check["passed"].get<bool>());
    EXPECT_TRUE(check["cannot_tell"].get<bool>());
}

// A view whose pump is an NSTimer in the common modes passes the checks of its timers: its
// NSTimer is the bundle's timer, and it is scheduled where it keeps ticking.
TEST(CheckerTest, ABundleWhosePumpIsAnNSTimerPassesTheChecksOfItsTimers) {
    // Several checks are named in one comma-separated argument.
    const HostRun run = runHost({"--check", "attach-release,tracking-mode,application-loop",
                                 "--json", "--component", fixture("FaultyNSTimerSound")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const nlohmann::json checks = checksOf(run);
    for (const char* name : {"attach-release", "tracking-mode", "application-loop"}) {
        const nlohmann::json check = checkNamed(checks, name);
        ASSERT_TRUE(check.is_object()) << name << run.out;
        EXPECT_TRUE(check["passed"].get<bool>()) << check.dump();
    }
    // The attach-release detail reports the timer's interval and the modes it runs in.
    EXPECT_NE(checkNamed(checks, "attach-release")["detail"].get<std::string>().find(
                  "50 ms, common modes"),
              std::string::npos)
        << "the NSTimer is seen";
}

// One row of the fault table: the fixture bundle, the single check run on it, and text the failed
// check's detail must contain.
struct Fault {
    const char* component;
    const char* check;
    /// What the failed check's detail says.
    const char* finding;
};

// Lets googletest print a parameter as "bundle fails check" in its messages instead of as raw
// bytes.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.component << " fails " << fault.check;
}

class CheckerFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(CheckerFaultTest, TheCheckMadeForTheFaultFails) {
    const Fault fault = GetParam();
    const HostRun run =
        runHost({"--check", fault.check, "--json", "--component", fixture(fault.component)});
    // Exit code 1 marks a run in which a check failed, unlike 2 for bad usage.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const nlohmann::json check = checkNamed(checksOf(run), fault.check);
    ASSERT_TRUE(check.is_object()) << run.out << run.err;
    EXPECT_FALSE(check["passed"].get<bool>());
    EXPECT_NE(check["detail"].get<std::string>().find(fault.finding), std::string::npos)
        << check.dump();
}

// A bundle appears once for each check its fault breaks; FaultyDefaultModePump, for instance,
// fails both tracking-mode and application-loop with the same finding.
INSTANTIATE_TEST_SUITE_P(
    FaultyViews, CheckerFaultTest,
    ::testing::Values(Fault{"FaultyPumpOutlivesView", "attach-release",
                            "timer(s) of the bundle left on the loop"},
                      Fault{"FaultyDefaultModePump", "tracking-mode", "fired 0 times"},
                      Fault{"FaultyDefaultModePump", "application-loop", "fired 0 times"},
                      Fault{"FaultyNSTimerOutlivesView", "attach-release",
                            "timer(s) of the bundle left on the loop"},
                      Fault{"FaultyNSTimerDefaultMode", "tracking-mode",
                            "NSTimer of the bundle is not scheduled in"},
                      Fault{"FaultyNSTimerDefaultMode", "application-loop",
                            "not scheduled in NSEventTrackingRunLoopMode"},
                      Fault{"FaultyRefitEveryTick", "host-resize", "fights the host's layout"},
                      Fault{"FaultyCrashWithoutUnit", "outlives-unit", "killed by SIG"},
                      Fault{"FaultyCrashWithoutUnit", "late-pool", "killed by SIG"},
                      Fault{"FaultyLeaksItself", "cycles", "view(s) of the bundle's classes alive"},
                      Fault{"FaultyKeepsMemory", "cycles", "a cycle keeps too much"}),
    [](const ::testing::TestParamInfo<Fault>& info) {
        // Test names may hold only letters, digits and underscores, so hyphens are dropped:
        // FaultyDefaultModePump with tracking-mode becomes FaultyDefaultModePump_trackingmode. No
        // two rows share a bundle and a check, so the names stay distinct.
        std::string name = std::string(info.param.component) + "_" + info.param.check;
        std::erase(name, '-');
        return name;
    });

// A crash is that check's failure, with the signal and the function that faulted (one the
// bundle does not export); the checks after it still run.
TEST(CheckerTest, ACrashFailsItsCheckAloneAndTheOthersStillRun) {
    const HostRun run = runHost({"--check", "outlives-unit,attach-release", "--json", "--component",
                                 fixture("FaultyCrashWithoutUnit")});
    EXPECT_EQ(run.exitCode, 1);
    const nlohmann::json checks = checksOf(run);
    // The report is expected to list checks in the order they were asked for, so index 0 is
    // outlives-unit and index 1 is attach-release.
    ASSERT_EQ(checks.size(), 2u) << run.out << run.err;
    EXPECT_FALSE(checks[0]["passed"].get<bool>());
    // The detail names the faulting function by its demangled name.
    EXPECT_NE(checks[0]["detail"].get<std::string>().find("(anonymous namespace)::editorOf("),
              std::string::npos)
        << checks[0].dump();
    EXPECT_TRUE(checks[1]["passed"].get<bool>()) << checks[1].dump();
}

// Every check would fail alike on a component that cannot be registered: one line, exit 1.
TEST(CheckerTest, AComponentThatCannotBeRegisteredStopsTheCheckerOnce) {
    // The fixtures directory itself is no component bundle, so registration fails before any check
    // runs.
    const HostRun run = runHost({"--check", "--component", CHECK_FIXTURES});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    // rfind at position 0 is a prefix test: the message must start with the fixed text and the
    // path, while the reason after it is left open.
    EXPECT_EQ(run.err.rfind("auwrap-host: cannot register component " +
                                std::string(CHECK_FIXTURES) + ": ",
                            0),
              0u)
        << run.err;
    // A single newline on stderr means one message in all, not one per check.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(CheckerTest, AHungCheckIsKilledAtTheTimeLimit) {
    // The limit is in whole seconds; a tick that never returns is stopped after 1 s and reported
    // as that check's failure.
    const HostRun run = runHost({"--check", "attach-release", "--check-time-limit", "1", "--json",
                                 "--component", fixture("FaultyHangsInTick")});
    EXPECT_EQ(run.exitCode, 1);
    const nlohmann::json check = checkNamed(checksOf(run), "attach-release");
    ASSERT_TRUE(check.is_object()) << run.out << run.err;
    EXPECT_FALSE(check["passed"].get<bool>());
    EXPECT_NE(check["detail"].get<std::string>().find("no result within the time limit of 1 s"),
              std::string::npos)
        << check.dump();
}

TEST(CheckerTest, BadUsageExitsWithTwo) {
    // Each list is a misuse: an unknown check, alone or among valid ones; a time limit of zero or
    // one that is not a number; --views together with --check; and a time limit without --check.
    // Each must exit with 2 and print nothing on stdout.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--check", "no-such-check"},
                                               {"--check", "cycles,no-such-check"},
                                               {"--check", "--check-time-limit", "0"},
                                               {"--check", "--check-time-limit", "soon"},
                                               {"--check", "--views", "2"},
                                               {"--check-time-limit", "10"}}) {
        const HostRun run = runHost(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments[0] << " " << arguments[1];
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(CheckerTest, HelpListsEveryCheck) {
    const HostRun run = runHost({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The help must list each check on its own line, indented by two spaces and followed by a
    // space.
    for (const std::string& name : kEveryCheck)
        EXPECT_NE(run.out.find("\n  " + name + " "), std::string::npos) << name;
}

} // namespace
