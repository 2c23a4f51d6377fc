/*
 * Formats the checker's per-check results, either as an aligned text table with a summary line or
 * as an indented JSON report. Both forms count the same way: a check with cannotTell set counts as
 * neither passed nor failed, whatever passed says.
 */
#include "CheckResults.h"

#include <cstdio>

namespace {

// Longer text is kept whole, which pushes the columns after it to the right.
std::string padded(std::string text, size_t width) {
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

const char* verdict(const CheckResult& result) {
    // Checked before passed, so an undecided check never shows as pass or FAIL.
    if (result.cannotTell)
        return "unknown";
    return result.passed ? "pass" : "FAIL";
}

} // namespace

std::string checkResultsText(const std::string& componentPath,
                             const std::vector<CheckResult>& results) {
    std::string text = "component: " + componentPath + "\n\n";
    text += padded("check", 20) + padded("result", 8) + padded("seconds", 9) + "detail\n";
    size_t failed = 0;
    size_t untold = 0;
    for (const CheckResult& result : results) {
        char seconds[16];
        // Two decimals: 1.234 s shows as 1.23.
        std::snprintf(seconds, sizeof(seconds), "%.2f", result.seconds);
        text += padded(result.name, 20) + padded(verdict(result), 8) + padded(seconds, 9) +
                result.detail + "\n";
        failed += result.passed || result.cannotTell ? 0 : 1;
        untold += result.cannotTell ? 1 : 0;
    }
    // Passed is the remainder. 5 results with 1 failed and 1 undecided read "5 checks: 3 passed, 1
    // failed, 1 cannot tell", and the last part appears only when some check was undecided.
    text += "\n" + std::to_string(results.size()) +
            " checks: " + std::to_string(results.size() - failed - untold) + " passed, " +
            std::to_string(failed) + " failed" +
            (untold > 0 ? ", " + std::to_string(untold) + " cannot tell" : std::string()) + "\n";
    return text;
}

std::string checkResultsJson(const std::string& componentPath,
                             const std::vector<CheckResult>& results) {
    nlohmann::ordered_json checks = nlohmann::ordered_json::array();
    size_t failed = 0;
    size_t untold = 0;
    for (const CheckResult& result : results) {
        nlohmann::ordered_json check = {{"name", result.name},
                                        {"passed", result.passed},
                                        {"cannot_tell", result.cannotTell},
                                        {"seconds", result.seconds},
                                        {"detail", result.detail}};
        // Figures are left out for checks that recorded none.
        if (!result.figures.empty())
            check["figures"] = result.figures;
        checks.push_back(std::move(check));
        failed += result.passed || result.cannotTell ? 0 : 1;
        untold += result.cannotTell ? 1 : 0;
    }
    const nlohmann::ordered_json report = {{"component", componentPath},
                                           {"passed", results.size() - failed - untold},
                                           {"failed", failed},
                                           {"cannot_tell", untold},
                                           {"checks", checks}};
    // Ordered JSON keeps the keys in the order written, indented by two spaces, with a closing
    // newline.
    return report.dump(2) + "\n";
}
