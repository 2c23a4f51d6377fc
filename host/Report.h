// What a run comes to, as text for people or as JSON for programs.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <stdint.h>
#include <string>
#include <vector>

/// x, y, width, height.
using Box = std::array<double, 4>;

/// What only the demo's monitor can tell.
struct EditorCounters {
    uint64_t openCalls;
    uint64_t closeCalls;
    uint64_t idleCalls;
    uint64_t globalTicks;
    Box editorRect;
};

struct RunReport {
    std::string componentName;
    std::string componentPath;
    int views = 0;
    double seconds = 0.0;
    double elapsedSeconds = 0.0;
    uint64_t refits = 0;
    /// Each view's frame at the end of the run, in the order the views were made.
    std::vector<Box> viewFrames;
    /// Empty for a component without the monitor.
    std::optional<EditorCounters> editor;
};

/// Counters the component cannot tell are null.
nlohmann::ordered_json reportJson(const RunReport& report);
/// reportJson laid out one item per line.
std::string reportJsonText(const RunReport& report);
/// One line per item; counters the component cannot tell are "unknown", with a note why.
std::string reportText(const RunReport& report);
