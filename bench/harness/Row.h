// One result of a benchmark program: a value for one library in one measure, written as one
// line of JSON on standard output. scripts/bench gathers the lines of every program and
// bench_report turns them into the table and bench-results.json.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

/// What a row's library is to the others of its measure: ours, a peer it is compared with,
/// or the floor (what the operating system alone achieves, or the bare work without any
/// bookkeeping).
enum class Role { Ours, Peer, Floor };

struct Row {
    std::string measure; ///< what is measured, e.g. "pure dispatch, real clock"
    std::string size;    ///< the case within the measure, e.g. "10,000 timers"
    std::string library;
    Role role = Role::Peer;
    double value = 0;
    std::string unit;
    bool lowerIsBetter = true;
    /// False when the run did not do the work it was asked for (a firing missed, a
    /// callback that did not run); the table marks the value and says why.
    bool valid = true;
    std::string problem;
    /// Ours may not be more than this many times the floor (0: no limit).
    double limitOverFloor = 0;
    nlohmann::json details = nlohmann::json::object();
};

/// Writes the row as one line of JSON to standard output, at once.
void emit(const Row& row);

/// "100", "10,000", "100,000": the way sizes read in the table.
std::string withThousands(long long number);
