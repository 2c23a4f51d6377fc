// How long and how often each benchmark program measures: the full run for the figures, or
// a short one (--quick) that checks the harness end to end; and which cases it measures
// (--only TEXT: those whose label, as the progress lines print it, contains TEXT).
#pragma once

#include <cstring>
#include <string>

struct RunSettings {
    bool quick = false;
    int repetitions = 3;
    std::string only;

    static RunSettings fromArguments(int argc, char** argv) {
        RunSettings settings;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0)
                settings.quick = true;
            else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
                settings.only = argv[++i];
        }
        return settings;
    }
    /// `full` in a full run, `short_` in a quick one.
    template <typename T> T pick(T full, T short_) const { return quick ? short_ : full; }
    bool wants(const std::string& label) const {
        return only.empty() || label.find(only) != std::string::npos;
    }
};
