// Timer benchmarks of the run loop side by side with GLib, libuv and libevent, and of the
// shared instance timer: one JSON row per line on standard output (see Row.h), progress on
// standard error. `--quick` runs every measure briefly.
#include "Families.h"

#include <cstdio>

bool beginCase(const RunSettings& settings, const std::string& label) {
    if (!settings.wants(label))
        return false;
    std::fprintf(stderr, "bench_timers: %s\n", label.c_str());
    return true;
}

int main(int argc, char** argv) {
    const RunSettings settings = RunSettings::fromArguments(argc, argv);
    measurePureDispatch(settings);
    measureAddRemoveAmongN(settings);
    measureSharedInstanceTimer(settings);
    measureRepeatingLoad(settings);
    measureLateness(settings);
    // Last: it runs this thread's Foundation loop, and from then on our loop's runs here wait
    // in that loop (one loop per thread), which the other measures keep apart.
    measureIdle(settings);
    return 0;
}
