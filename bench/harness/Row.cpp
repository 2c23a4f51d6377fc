/*
 * Writes each Row as one JSON object on its own line of standard output, with the role spelled as
 * a lowercase word. Each line is flushed at once, so a reader of the stream gets every row as soon
 * as it is emitted. withThousands formats sizes for the table's labels.
 */
#include "Row.h"

#include <cstdio>

namespace {

const char* roleName(Role role) {
    switch (role) {
    case Role::Ours:
        return "ours";
    case Role::Peer:
        return "peer";
    case Role::Floor:
        return "floor";
    }
    // Reached only by a Role value outside the three named ones, which then reads as a peer.
    return "peer";
}

} // namespace

void emit(const Row& row) {
    const nlohmann::json line = {
        {"measure", row.measure},
        {"size", row.size},
        {"library", row.library},
        {"role", roleName(row.role)},
        {"value", row.value},
        {"unit", row.unit},
        {"lower_is_better", row.lowerIsBetter},
        {"valid", row.valid},
        {"problem", row.problem},
        {"limit_over_floor", row.limitOverFloor},
        {"details", row.details},
    };
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

std::string withThousands(long long number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, every three digits: "1234567" has 7 digits, so they go in at 4
    // and then at 1, giving "1,234,567". Three digits or fewer get none.
    for (auto at = static_cast<long long>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}
