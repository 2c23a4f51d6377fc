/*
 * Reads the host's command line into a HostOptions with CLI11, in three groups: what is run and
 * reported, the window and screenshot, and the lifecycle checks. Each number option has its own
 * validator. The one rule that spans two options, --screenshot-at not past --seconds, is checked
 * after the parse, because it needs both values. The --check list is caught in a local string and
 * split into names only once the parse succeeds. Help or a parse error becomes an exit status
 * instead of an empty answer.
 */
#include "HostOptions.h"

#include "check/CheckCatalog.h"
#include "check/Checker.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {

// kMaxViews bounds --views; kMaxSeconds bounds --seconds, --check-time-limit and, before the
// --seconds check, --screenshot-at.
constexpr int kMaxViews = 64;
constexpr double kMaxSeconds = 3600.0;

// A half-open range that also turns away NaN, which every comparison lets through.
std::string checkSeconds(const std::string& text) {
    // strtod stops at the first byte it cannot read, so a non-null `*end` turns away trailing text
    // such as "2s". An empty text is turned away separately. "nan" parses to NaN and fails both
    // comparisons. An empty answer tells CLI11 the value is good.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value > 0.0 && value <= kMaxSeconds))
        return "must be more than 0 and at most " + std::to_string(static_cast<int>(kMaxSeconds));
    return {};
}

// A closed range, NaN turned away; the end of the run is checked once --seconds is known.
std::string checkMoment(const std::string& text) {
    // Same parse as checkSeconds, but 0 is allowed, for a screenshot at the start of the run.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= kMaxSeconds))
        return "must be at least 0 and at most --seconds";
    return {};
}

// The names of a comma-separated list; empty ones (a bare --check, a doubled comma) are
// no names.
std::vector<std::string> namesIn(const std::string& list) {
    // Example: "a,,b" gives {"a", "b"}, "a," gives {"a"}, and "" gives no names.
    std::vector<std::string> names;
    std::istringstream stream(list);
    for (std::string name; std::getline(stream, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

} // namespace

// /proc/self/exe links to this program's absolute path, so the result does not depend on the
// working directory. If the link cannot be read, the fallback is relative, taken from wherever the
// host was started.
std::string defaultComponentPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "../lib/auwrap/DemoEffect.component";
    // lexically_normal folds "bin/../lib" without touching the disk, e.g. /usr/bin/auwrap-host
    // gives /usr/lib/auwrap/DemoEffect.component.
    return (program.parent_path() / ".." / "lib" / "auwrap" / "DemoEffect.component")
        .lexically_normal()
        .string();
}

namespace {

// The file options: an empty path would be taken for no file at all.
CLI::Validator aFile() {
    // An empty answer means the path is accepted; "FILE" is the name shown for the value in help.
    return CLI::Validator(
        [](const std::string& path) {
            return path.empty() ? std::string("must name a file") : std::string();
        },
        "FILE");
}

// What is shown, for how long, and what is written of it.
void addRunOptions(CLI::App& app, HostOptions& options) {
    // Set before add_option so that capture_default_str shows the computed path in the help.
    options.componentPath = defaultComponentPath();
    app.add_option("--component", options.componentPath,
                   "Component bundle (.component folder) whose first audio unit is shown")
        ->type_name("PATH")
        ->capture_default_str();
    app.add_option("--views", options.views, "Number of views of the one instance")
        ->type_name("N")
        ->check(CLI::Range(1, kMaxViews).description("in [1, 64]"))
        ->capture_default_str();
    app.add_option("--seconds", options.seconds, "Seconds the run loop runs with the views open")
        ->type_name("S")
        ->check(CLI::Validator(checkSeconds, "in (0, 3600]"))
        ->capture_default_str();
    app.add_flag("--json", options.json, "Report as JSON instead of text");
    app.add_option("--trace", options.tracePath,
                   "Write a timeline of the run (Chrome trace-event JSON) to this file")
        ->type_name("FILE")
        ->check(aFile());
    app.add_flag("--manual-clock", options.manualClock,
                 "Run on the manual clock: exact and instant (for tests)");
}

void addWindowOptions(CLI::App& app, HostOptions& options) {
    // The option is kept so that --screenshot-at can require it.
    CLI::Option* screenshot =
        app.add_option("--screenshot", options.screenshotPath,
                       "Show the first view in a window and write a PNG of it to this file at "
                       "the end of the run (on a private virtual display if DISPLAY is unset)")
            ->type_name("FILE")
            ->check(aFile());
    // The validator only caps this at kMaxSeconds; parseHostOptions compares it with --seconds
    // after the parse.
    app.add_option("--screenshot-at", options.screenshotAt,
                   "Take the screenshot this many seconds into the run instead, on the run's "
                   "clock (manual or real)")
        ->type_name("S")
        ->check(CLI::Validator(checkMoment, "in [0, --seconds]"))
        ->needs(screenshot);
    app.add_flag("--window", options.window,
                 "Show the first view in a window on your display (DISPLAY) for the run");
}

// The names given to --check go to `checkList`, read once the command line parses.
void addCheckOptions(CLI::App& app, HostOptions& options, std::string& checkList) {
    // expected(0, 1) lets a bare --check stand with no value: checkList stays empty, namesIn
    // yields no names, and all checks run. Unknown names are turned away during the parse, before
    // anything runs.
    app.add_option("--check", checkList,
                   "Run the lifecycle checks on the component instead of showing it: all of "
                   "them, or the comma-separated ones named (see below)")
        ->type_name("[NAMES]")
        ->expected(0, 1)
        // The checks make their own views and runs.
        ->excludes("--views")
        ->excludes("--seconds")
        ->excludes("--trace")
        ->excludes("--manual-clock")
        ->excludes("--screenshot")
        ->excludes("--window")
        ->check(CLI::Validator(
            [](const std::string& list) {
                for (const std::string& name : namesIn(list))
                    if (findCheck(name) == nullptr)
                        return "no check named \"" + name + "\"";
                return std::string();
            },
            ""));
    // Accepted only together with --check, since only the checker uses it.
    app.add_option("--check-time-limit", options.checkTimeLimit,
                   "Seconds one check may take before it is taken for hung and killed")
        ->type_name("S")
        ->check(CLI::Validator(checkSeconds, "in (0, 3600]"))
        ->needs("--check")
        ->capture_default_str();
    // The checker starts one process per check with this; not for people.
    app.add_option(kRunCheckOption, options.runCheck)->group("");
}

} // namespace

std::optional<int> parseHostOptions(int argc, char** argv, HostOptions& options) {
    CLI::App app{"Shows the Cocoa views of an audio unit without a screen: loads the view "
                 "bundle the unit names, opens views, runs the run loop, then reports what "
                 "the editor and the views did.",
                 "auwrap-host"};
    addRunOptions(app, options);
    addWindowOptions(app, options);
    std::string checkList;
    addCheckOptions(app, options, checkList);
    // The footer puts the catalogue of checks under the help text.
    app.footer(checkCatalogText());
    try {
        app.parse(argc, argv);
        // When --screenshot-at is not given, it stays at its default of -1 and never exceeds
        // seconds. Throwing a ValidationError sends this through the same exit path as CLI11's own
        // errors.
        if (options.screenshotAt > options.seconds)
            throw CLI::ValidationError("--screenshot-at", "must be at most --seconds");
        // Counted rather than read from checkList, because a bare --check leaves checkList empty.
        options.check = app.count("--check") > 0;
        options.checkNames = namesIn(checkList);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help or the error and answers CLI11's code. Success, after --help,
        // maps to 0; every other code maps to 2.
        const int status = app.exit(error);
        return status == static_cast<int>(CLI::ExitCodes::Success) ? 0 : 2;
    }
    return std::nullopt;
}
