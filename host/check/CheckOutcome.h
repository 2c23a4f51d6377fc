// What one check found, as the check's own process tells it to the checker.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

struct CheckOutcome {
    bool passed = false;
    /// One line: what held, or the first thing that did not.
    std::string detail;
    /// Measurements worth a machine's attention (the cycles check's costs); may be empty.
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();

    static CheckOutcome pass(std::string detail) { return {true, std::move(detail), {}}; }
    static CheckOutcome fail(std::string detail) { return {false, std::move(detail), {}}; }
};
