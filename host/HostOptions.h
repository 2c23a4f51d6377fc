// What the host is asked to do, read from its command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct HostOptions {
    /// The component bundle whose first audio unit is shown.
    std::string componentPath;
    /// How many views of the one instance are shown side by side.
    int views = 1;
    /// How long the run loop runs with the views open.
    double seconds = 2.0;
    bool json = false;
    /// Where the timeline goes; empty for none.
    std::string tracePath;
    /// Run on the platform's manual clock: exact and instant.
    bool manualClock = false;
    /// Where a PNG of the first view goes; empty for none.
    std::string screenshotPath;
    /// When the screenshot is taken, in seconds into the run; negative for its end.
    double screenshotAt = -1.0;
    /// Show the views in a window on the user's display.
    bool window = false;

    /// Whether the views go into a real window, which starts AppKit's GUI back end.
    bool wantsWindow() const { return window || !screenshotPath.empty(); }
    /// Run the lifecycle checks (check/Checker.h) instead of showing views: the ones named,
    /// or all when none is.
    bool check = false;
    std::vector<std::string> checkNames;
    /// How long one check may take before it is taken for hung.
    double checkTimeLimit = 300.0;
    /// In a check's own process: the one check it runs.
    std::string runCheck;
};

/// Reads the command line into `options`. Answers nothing when the host should go on, or
/// the status to exit with: 0 after help was shown, 2 for bad usage (said on stderr).
std::optional<int> parseHostOptions(int argc, char** argv, HostOptions& options);

/// The demo component of the same build or installation:
/// `<folder of this program>/../lib/auwrap/DemoEffect.component`.
std::string defaultComponentPath();
