// auwrap-host --check: runs the lifecycle checks on a component, each in a process of its
// own with a time limit, and reports check by check what holds.
#pragma once

#include <string>
#include <vector>

/// The hidden argument that makes the host run one check in its own process.
inline constexpr const char* kRunCheckOption = "--run-check";

/// Runs the checks named (all when `names` is empty) on the component at `componentPath`,
/// each killed when it takes longer than `timeLimit` seconds, and prints the results.
/// Answers the exit status: 0 when every check passed, 1 if not.
int runChecker(const std::string& componentPath, const std::vector<std::string>& names,
               double timeLimit, bool json);
