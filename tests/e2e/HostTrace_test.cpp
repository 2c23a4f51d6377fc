// The timeline auwrap-host writes with --trace: valid trace-event JSON that a trace viewer
// loads, holding every event the report counts, each on its track.
#include "HostProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

using nlohmann::json;

class HostTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tracePath = (scratch.path() / "run.json").string();
        const HostRun run = runHost(
            {"--manual-clock", "--json", "--views", "2", "--seconds", "2", "--trace", tracePath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        report = json::parse(run.out);
        std::ifstream file(tracePath);
        trace = json::parse(file, nullptr, false);
        ASSERT_FALSE(trace.is_discarded()) << "the trace is no JSON";
        ASSERT_TRUE(trace.contains("traceEvents"));
        for (const json& event : trace["traceEvents"])
            if (event["ph"] != "M")
                ++counts[event["name"].get<std::string>()];
    }

    // The track name each thread id stands for.
    std::map<int, std::string> trackNames() const {
        std::map<int, std::string> names;
        for (const json& event : trace["traceEvents"])
            if (event["ph"] == "M" && event["name"] == "thread_name")
                names[event["tid"].get<int>()] = event["args"]["name"].get<std::string>();
        return names;
    }

    ScratchFolder scratch;
    json report;
    json trace;
    std::map<std::string, int> counts;
};

TEST_F(HostTraceTest, EveryEventHasWhatAViewerNeeds) {
    ASSERT_TRUE(trace["traceEvents"].is_array());
    const std::set<std::string> phases{"M", "i", "C"};
    for (const json& event : trace["traceEvents"]) {
        ASSERT_TRUE(event["name"].is_string()) << event;
        EXPECT_TRUE(phases.count(event["ph"].get<std::string>())) << event;
        EXPECT_TRUE(event["pid"].is_number_integer()) << event;
        EXPECT_TRUE(event["ts"].is_number()) << event;
        if (event["ph"] == "i") {
            EXPECT_TRUE(event["tid"].is_number_integer()) << event;
            EXPECT_EQ(event["s"], "t") << event;
            EXPECT_GE(event["ts"].get<double>(), 0.0) << event;
            EXPECT_LE(event["ts"].get<double>(), 2.0e6 + 1.0) << event;
        }
    }
}

TEST_F(HostTraceTest, HoldsTheEventsTheReportCounts) {
    EXPECT_EQ(counts["open"], report["open_calls"].get<int>());
    EXPECT_EQ(counts["close"], report["close_calls"].get<int>());
    EXPECT_EQ(counts["idle"], report["idle_calls"].get<int>());
    EXPECT_EQ(counts["refit"], report["refits"].get<int>());
    EXPECT_EQ(counts["tick"], report["global_ticks"].get<int>());
    EXPECT_GT(counts["rect change"], 0);
}

TEST_F(HostTraceTest, RefitsLieOnTheTrackOfTheirViewAndOpensNameTheirView) {
    const std::map<int, std::string> names = trackNames();
    std::set<int> openedViews;
    for (const json& event : trace["traceEvents"]) {
        if (event["name"] == "refit") {
            const int view = event["args"]["view"].get<int>();
            EXPECT_EQ(names.at(event["tid"].get<int>()), "view " + std::to_string(view));
            EXPECT_EQ(event["args"]["frame"].size(), 4u);
        } else if (event["name"] == "open") {
            openedViews.insert(event["args"]["view"].get<int>());
        } else if (event["name"] == "tick") {
            EXPECT_EQ(names.at(event["tid"].get<int>()), "shared timer");
        }
    }
    EXPECT_EQ(openedViews, (std::set<int>{0, 1}));
}

TEST_F(HostTraceTest, EventsFollowTheRunInTimeOrder) {
    double last = 0.0;
    std::string lastName;
    for (const json& event : trace["traceEvents"]) {
        if (event["ph"] == "M")
            continue;
        const double ts = event["ts"].get<double>();
        EXPECT_GE(ts, last) << event["name"] << " after " << lastName;
        last = ts;
        lastName = event["name"].get<std::string>();
    }
    EXPECT_EQ(lastName, "close") << "the views close after the run";
}

} // namespace

namespace {

// A run that ends early, here by an exception from the editor's idle, still leaves a trace
// a viewer loads, with what happened up to then.
TEST(HostTraceEndingEarlyTest, LeavesAWholeTraceOfWhatHappened) {
    ScratchFolder scratch;
    const std::string tracePath = (scratch.path() / "run.json").string();
    const HostRun run = runHost({"--manual-clock", "--views", "2", "--trace", tracePath,
                                 "--component", FIXTURE_FOLDER "/ThrowsInIdle.component"});
    ASSERT_EQ(run.exitCode, 1) << run.err;
    std::ifstream file(tracePath);
    const json trace = json::parse(file, nullptr, false);
    ASSERT_FALSE(trace.is_discarded()) << "the trace is no JSON";
    ASSERT_TRUE(trace["traceEvents"].is_array());
    bool viewNamed = false;
    for (const json& event : trace["traceEvents"])
        viewNamed =
            viewNamed || (event["name"] == "thread_name" && event["args"]["name"] == "view 1");
    EXPECT_TRUE(viewNamed);
}

} // namespace
