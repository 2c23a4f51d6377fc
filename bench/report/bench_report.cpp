// Turns the JSON rows of the benchmark programs (one per line, see harness/Row.h) into the
// table scripts/bench prints and into bench-results.json.
//
//   bench_report ROWS_FILE OUTPUT_JSON LOAD_AVERAGE [--forced] [--quick]
//
// Rows of one measure and case form one line of the table: ours, each peer, the floor,
// and ours divided by each of them. The ratios are the results: they hold on a busy
// machine far better than the times do.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Fixes the order of the peer columns in the printed table. A peer with any other name gets no
// column, but still counts for the best peer and gets its own ratio in the JSON.
const std::vector<std::string> kPeers = {"GLib", "libuv", "libevent"};

// One line of the table, for one measure and case. The unit and direction come from the first row
// of that pair that arrives.
struct Line {
    std::string measure;
    std::string size;
    std::string unit;
    bool lowerIsBetter = true;
    std::optional<double> ours;
    std::map<std::string, double> peers;
    std::optional<double> floor;
    std::string floorName;
    double limitOverFloor = 0;
    /// Libraries whose run did not do the work asked of it: their values take no part in
    /// any ratio.
    std::vector<std::string> invalid;
    std::vector<std::string> problems;
};

// Gives no ratio when either value is absent or the divisor is zero. For example, ours 50 and
// other 200 give 0.25.
std::optional<double> ratio(const std::optional<double>& ours, std::optional<double> other) {
    if (!ours || !other || *other == 0)
        return std::nullopt;
    return *ours / *other;
}

// Picks the lowest peer value when lower is better, or the highest otherwise. For peers 120 and
// 80, lower better, it picks 80. With no valid peers there is no best.
std::optional<double> bestPeer(const Line& line) {
    std::optional<double> best;
    for (const auto& [name, value] : line.peers) {
        if (!best || (line.lowerIsBetter ? value < *best : value > *best))
            best = value;
    }
    return best;
}

// Decimals shrink as the magnitude grows: 250.4 prints as "250", 12.34 as "12.3" and 3.456 as
// "3.46". An absent value prints as "-", right-aligned to the width.
std::string number(std::optional<double> value, int width) {
    char text[32] = "-";
    if (value) {
        const double magnitude = std::fabs(*value);
        const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : 2;
        std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    }
    char padded[40];
    std::snprintf(padded, sizeof padded, "%*s", width, text);
    return padded;
}

// Uses three significant digits rather than fixed decimals, so very small and very large ratios
// both keep their meaning.
std::string ratioText(std::optional<double> value, int width) {
    char text[32] = "-";
    if (value)
        std::snprintf(text, sizeof text, "%.3g", *value); // 0.00146 must not read as 0
    char padded[40];
    std::snprintf(padded, sizeof padded, "%*s", width, text);
    return padded;
}

// Groups rows by measure and case with a linear search, so the work grows with rows times lines.
std::vector<Line> linesOf(const std::vector<json>& rows) {
    std::vector<Line> lines;
    for (const json& row : rows) {
        const std::string measure = row["measure"];
        const std::string size = row["size"];
        Line* line = nullptr;
        // At most one line can match, because a new line is made only when none does.
        for (Line& existing : lines) {
            if (existing.measure == measure && existing.size == size)
                line = &existing;
        }
        if (line == nullptr) {
            // The pointer is taken after emplace_back and used only for this row, so a
            // reallocation by later rows does no harm.
            line = &lines.emplace_back();
            line->measure = measure;
            line->size = size;
            line->unit = row["unit"];
            line->lowerIsBetter = row["lower_is_better"];
        }
        const double value = row["value"];
        const std::string role = row["role"];
        const std::string library = row["library"];
        // An invalid row records only its library and problem. Its value and its limit take no
        // part in the line.
        if (!row["valid"].get<bool>()) {
            line->invalid.push_back(library);
            line->problems.push_back(library + ": " + row["problem"].get<std::string>());
            continue;
        }
        // A later valid row of the same role overwrites an earlier one. For peers, this happens
        // only under the same library name.
        if (role == "ours")
            line->ours = value;
        else if (role == "floor") {
            line->floor = value;
            line->floorName = library;
        } else
            line->peers[library] = value;
        // Any valid row with a positive limit sets the line's limit, and the last such row wins.
        if (row["limit_over_floor"].get<double>() > 0)
            line->limitOverFloor = row["limit_over_floor"];
    }
    // Each measure's cases together, measures in the order they first came.
    std::vector<std::string> measures;
    for (const Line& line : lines) {
        if (std::find(measures.begin(), measures.end(), line.measure) == measures.end())
            measures.push_back(line.measure);
    }
    // The sort is stable, so the cases of a measure keep the order in which they first arrived.
    // Measures are ordered by their position in the first-seen list.
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        return std::find(measures.begin(), measures.end(), a.measure) <
               std::find(measures.begin(), measures.end(), b.measure);
    });
    return lines;
}

// Prints only for a forced run. printTable calls it both before and after the table, so the
// warning frames the figures.
void printWarning(bool forced, double load) {
    if (forced)
        std::printf("!!! LOAD AVERAGE %.2f IS ABOVE 1.5 (run with --force): THE FIGURES BELOW ARE "
                    "DISTORTED BY OTHER WORK ON THIS MACHINE !!!\n",
                    load);
}

void printTable(const std::vector<Line>& lines, double load, bool forced, bool quick) {
    std::printf("load average at start: %.2f%s\n", load, quick ? "   (quick run)" : "");
    printWarning(forced, load);
    std::printf("ratios are ours / that column: below 1 ours is lower; read each measure's "
                "'better' to know which way is good\n\n");
    std::printf("%-42s %10s %10s %10s %10s %10s | %9s %9s %9s %9s %9s\n", "case", "ours", "GLib",
                "libuv", "libevent", "floor", "/GLib", "/libuv", "/libevent", "/best", "/floor");
    std::string lastMeasure;
    std::vector<std::string> footnotes;
    for (const Line& line : lines) {
        // Prints a heading whenever the measure changes. linesOf has grouped each measure's cases
        // together, so each heading appears once.
        if (line.measure != lastMeasure) {
            std::printf("\n%s [%s; %s is better]\n", line.measure.c_str(), line.unit.c_str(),
                        line.lowerIsBetter ? "lower" : "higher");
            lastMeasure = line.measure;
        }
        std::string values = number(line.ours, 10);
        std::string ratios;
        for (const std::string& peer : kPeers) {
            const auto found = line.peers.find(peer);
            const std::optional<double> value =
                found == line.peers.end() ? std::nullopt : std::optional<double>(found->second);
            values += " " + number(value, 10);
            ratios += " " + ratioText(ratio(line.ours, value), 9);
        }
        values += " " + number(line.floor, 10);
        ratios += " " + ratioText(ratio(line.ours, bestPeer(line)), 9);
        const std::optional<double> overFloor = ratio(line.ours, line.floor);
        ratios += " " + ratioText(overFloor, 9);
        std::string notes;
        if (!line.floorName.empty())
            notes += "  floor: " + line.floorName;
        // Notes the limit only when both a limit and a floor ratio exist. For example, ours 30
        // over floor 10 is 3, and with limit 5 the note reads "within 5.0x floor".
        if (line.limitOverFloor > 0 && overFloor) {
            char limit[64];
            std::snprintf(limit, sizeof limit, "; %s %.1fx floor",
                          *overFloor <= line.limitOverFloor ? "within" : "OVER THE LIMIT OF",
                          line.limitOverFloor);
            notes += limit;
        }
        // Footnotes are numbered in the order their lines print. Each collects every invalid
        // library's problem for that line.
        if (!line.problems.empty()) {
            footnotes.push_back(line.measure + ", " + line.size + ": ");
            for (const std::string& problem : line.problems)
                footnotes.back() += problem + "; ";
            notes +=
                "  INVALID (no value, no ratio): see [" + std::to_string(footnotes.size()) + "]";
        }
        std::printf("  %-40s %s |%s%s\n", line.size.c_str(), values.c_str(), ratios.c_str(),
                    notes.c_str());
    }
    for (size_t i = 0; i < footnotes.size(); ++i)
        std::printf("\n[%zu] %s", i + 1, footnotes[i].c_str());
    std::printf("\n");
    printWarning(forced, load);
}

// Builds the output JSON: one entry per line, plus the raw rows, the load and the run flags. Each
// ratio appears only when its value exists.
json resultsOf(const std::vector<Line>& lines, const std::vector<json>& rows, double load,
               bool forced, bool quick) {
    json table = json::array();
    for (const Line& line : lines) {
        json ratios = json::object();
        const auto put = [&](const std::string& name, std::optional<double> value) {
            if (value)
                ratios[name] = *value;
        };
        // Keys come from the line's own peers, not from kPeers, so every valid peer gets a ratio.
        for (const auto& [peer, value] : line.peers)
            put("ours_over_" + peer, ratio(line.ours, value));
        put("ours_over_best_peer", ratio(line.ours, bestPeer(line)));
        put("ours_over_floor", ratio(line.ours, line.floor));
        json entry = {{"measure", line.measure},
                      {"size", line.size},
                      {"unit", line.unit},
                      {"lower_is_better", line.lowerIsBetter},
                      {"peers", line.peers},
                      {"ratios", ratios},
                      {"valid", line.problems.empty()}};
        if (line.ours)
            entry["ours"] = *line.ours;
        if (line.floor) {
            entry["floor"] = *line.floor;
            entry["floor_is"] = line.floorName;
        }
        if (line.limitOverFloor > 0)
            entry["limit_over_floor"] = line.limitOverFloor;
        table.push_back(entry);
    }
    return {{"load_average_at_start", load},
            {"forced_above_load_limit", forced},
            {"quick", quick},
            {"table", table},
            {"rows", rows}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: bench_report ROWS_FILE OUTPUT_JSON LOAD_AVERAGE [--forced] [--quick]\n");
        return 2;
    }
    // atof yields 0 for text that is not a number.
    const double load = std::atof(argv[3]);
    bool forced = false;
    bool quick = false;
    // The flags may come in any order after the load. Any other argument is ignored.
    for (int i = 4; i < argc; ++i) {
        forced = forced || std::strcmp(argv[i], "--forced") == 0;
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
    }
    std::vector<json> rows;
    // If the file cannot be opened, no line is read, and the table and JSON come out empty.
    std::ifstream input(argv[1]);
    for (std::string text; std::getline(input, text);) {
        // Blank lines are skipped. A line that is not valid JSON makes json::parse throw, which
        // ends the program.
        if (!text.empty())
            rows.push_back(json::parse(text));
    }
    const std::vector<Line> lines = linesOf(rows);
    printTable(lines, load, forced, quick);
    std::ofstream output(argv[2]);
    output << resultsOf(lines, rows, load, forced, quick).dump(2) << "\n";
    // The stream state covers both a failed open and a failed write. The table has already been
    // printed either way, and the exit status 1 reports the failure.
    if (!output) {
        std::fprintf(stderr, "bench_report: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("\nresults written to %s\n", argv[2]);
    return 0;
}
