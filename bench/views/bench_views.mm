// What one view costs a host, through the real bundle and the demo component, loaded as a
// host loads them: the factory loads the nib, attaches the new view to the audio unit
// (opening its editor) and hands it over; the host lets it go again (closing the editor).
// Beside it, the floor: the bundle's compiled nib loaded bare with +[NSBundle
// loadNibFile:externalNameTable:withZone:] and its top-level objects let go, which is what
// GNUstep's AppKit alone costs per view.
//
//   time per cycle: CPU time, median of repeated batches, for a cycle and a bare load.
//   resident memory: one run of cycles, read from /proc/self/statm after each count; and
//       one run of bare loads. Growth per cycle beside growth per bare load shows what of
//       the memory is the platform's and what is the bundle's own.
//
// One JSON row per line on standard output (see Row.h); `--quick` runs briefly.
#include "Clocks.h"
#import "DemoHost.h"
#include "ResidentMemory.h"
#include "Row.h"
#include "RunSettings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool requestAndRelease(const DemoHost& host) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSView* view = [host.factory uiViewForAudioUnit:host.unit withSize:NSMakeSize(400, 300)];
    [pool drain];
    return view != nil;
}

// The factory is the nib's owner, as in a request; the view it makes is one of the
// top-level objects and goes with them.
bool loadNibBare(const DemoHost& host) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSMutableArray* topLevelObjects = [NSMutableArray array];
    NSDictionary* nameTable =
        [NSDictionary dictionaryWithObjectsAndKeys:host.factory, NSNibOwner, topLevelObjects,
                                                   NSNibTopLevelObjects, nil];
    const BOOL loaded = [NSBundle loadNibFile:@VIEW_BUNDLE "/Resources/AUWrapCocoaView.gorm"
                            externalNameTable:nameTable
                                     withZone:nullptr];
    if (loaded)
        [topLevelObjects makeObjectsPerformSelector:@selector(release)];
    [pool drain];
    return loaded;
}

using Cycle = bool (*)(const DemoHost&);

/// CPU nanoseconds per cycle over `count` cycles, or nothing if one of them failed.
bool timeBatch(Cycle cycle, const DemoHost& host, int count, double* nsPerCycle) {
    const int64_t start = processCpuNs();
    for (int i = 0; i < count; ++i) {
        if (!cycle(host))
            return false;
    }
    *nsPerCycle = static_cast<double>(processCpuNs() - start) / count;
    return true;
}

Row timeRow(const char* library, Role role, Cycle cycle, const DemoHost& host,
            const RunSettings& settings) {
    std::fprintf(stderr, "bench_views: time per cycle: %s\n", library);
    const int batch = settings.pick(1000, 200);
    Row row;
    row.measure = "view request + release: time per cycle";
    row.size = "batches of " + withThousands(batch);
    row.library = library;
    row.role = role;
    row.unit = "us, CPU";
    std::vector<double> perCycle;
    for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
        double ns = 0;
        if (!timeBatch(cycle, host, batch, &ns)) {
            row.valid = false;
            row.problem = "a cycle gave no view or loaded no nib";
            break;
        }
        perCycle.push_back(ns / 1000);
    }
    row.value = median(perCycle);
    row.details = {{"cycles", batch}, {"repetitions", settings.repetitions}};
    return row;
}

/// Resident memory growth per cycle after each of `counts` cycles, counted from one baseline.
std::vector<Row> memoryRows(const char* library, Role role, Cycle cycle, const DemoHost& host,
                            const std::vector<int>& counts) {
    std::vector<Row> rows;
    const double baseline = residentKilobytes();
    int done = 0;
    bool failed = false;
    for (const int count : counts) {
        std::fprintf(stderr, "bench_views: resident memory after %d: %s\n", count, library);
        for (; done < count; ++done)
            failed = !cycle(host) || failed;
        const double resident = residentKilobytes();
        Row row;
        row.measure = "view request + release: memory growth per cycle";
        row.size = "after " + withThousands(count);
        row.library = library;
        row.role = role;
        row.unit = "KB/cycle (RSS)";
        row.value = (resident - baseline) / count;
        row.valid = !failed;
        row.problem = failed ? "a cycle gave no view or loaded no nib" : "";
        row.details = {{"rss_kb", resident}, {"growth_kb", resident - baseline}, {"cycles", count}};
        rows.push_back(row);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    const RunSettings settings = RunSettings::fromArguments(argc, argv);
    const DemoHost host = loadDemoHost();
    if (host.factory == nil) {
        std::fprintf(stderr, "bench_views: cannot load %s or %s\n", DEMO_COMPONENT, VIEW_BUNDLE);
        return 1;
    }
    // What the first request and the first load set up for good is neither cost nor growth.
    requestAndRelease(host);
    loadNibBare(host);

    emit(timeRow("ours", Role::Ours, &requestAndRelease, host, settings));
    emit(timeRow("bare nib load", Role::Floor, &loadNibBare, host, settings));

    const std::vector<int> counts =
        settings.quick ? std::vector<int>{1000, 10'000} : std::vector<int>{1000, 10'000, 100'000};
    for (const Row& row : memoryRows("ours", Role::Ours, &requestAndRelease, host, counts))
        emit(row);
    // Bare loads grow at a steady rate; the counts of a quick run are enough to read it.
    const std::vector<int> bareCounts = {1000, 10'000};
    for (const Row& row : memoryRows("bare nib load", Role::Floor, &loadNibBare, host, bareCounts))
        emit(row);
    return 0;
}
