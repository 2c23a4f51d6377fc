// What one check found, as the check's own process tells it to the checker.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

struct CheckOutcome {
    bool passed = false;
    /// Neither passed nor failed: the check cannot see what it looks at in this component
    /// (the detail says why).
    bool cannotTell = false;
    /// The component cannot be registered: no check can run on it, so the checker stops.
    bool unregistered = false;
    /// One line: what held, or the first thing that did not.
    std::string detail;
    /// Measurements worth a machine's attention (the cycles check's costs); may be empty.
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();

    static CheckOutcome pass(std::string detail) {
        return {true, false, false, std::move(detail), {}};
    }
    static CheckOutcome fail(std::string detail) {
        return {false, false, false, std::move(detail), {}};
    }
    static CheckOutcome undecided(std::string detail) {
        return {false, true, false, "cannot tell: " + std::move(detail), {}};
    }
};
