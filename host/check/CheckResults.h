// What the checker found, check by check, as a table for people or JSON for programs.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct CheckResult {
    std::string name;
    bool passed = false;
    /// Neither passed nor failed (CheckOutcome::cannotTell).
    bool cannotTell = false;
    /// Wall time of the check's process.
    double seconds = 0;
    std::string detail;
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();
};

std::string checkResultsText(const std::string& componentPath,
                             const std::vector<CheckResult>& results);
std::string checkResultsJson(const std::string& componentPath,
                             const std::vector<CheckResult>& results);
