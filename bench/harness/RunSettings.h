// How long and how often each benchmark program measures: the full run for the figures, or
// a short one (--quick) that checks the harness end to end.
#pragma once

#include <cstring>

struct RunSettings {
    bool quick = false;
    int repetitions = 3;

    static RunSettings fromArguments(int argc, char** argv) {
        RunSettings settings;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0)
                settings.quick = true;
        }
        return settings;
    }
    /// `full` in a full run, `short_` in a quick one.
    template <typename T> T pick(T full, T short_) const { return quick ? short_ : full; }
};
