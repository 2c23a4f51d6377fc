// What one view costs a host: the factory loads the nib, attaches the new view to the demo
// audio unit (opening its editor) and hands it over; the host lets it go again (closing the
// editor). The bundle and the component are loaded as a host loads them.
//
//   ViewRequest: one request and release, timed.
//   BareNibLoad, BareXibLoad: the nib the factory loads, loaded alone as the factory loads it
//       (its objects let go at once), compiled as the bundle ships it and as the document it
//       is compiled from: what GNUstep's two loaders cost for the same interface.
//   ViewRequestMemory: 100,000 requests; counters give the resident memory they leave
//       behind, in total and per request.
#import "DemoHost.h"
#include "ResidentMemory.h"

#include <benchmark/benchmark.h>

namespace {

DemoHost& demoHost() {
    static DemoHost host = loadDemoHost();
    return host;
}

bool requestAndRelease(const DemoHost& host) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSView* view = [host.factory uiViewForAudioUnit:host.unit withSize:NSMakeSize(400, 300)];
    benchmark::DoNotOptimize(view);
    [pool drain];
    return view != nil;
}

void ViewRequest(benchmark::State& state) {
    const DemoHost& host = demoHost();
    for (auto _ : state) {
        if (!requestAndRelease(host)) {
            state.SkipWithError("the factory answered no view");
            break;
        }
    }
}
BENCHMARK(ViewRequest);

// The factory is the nib's owner, as in a request.
void loadBare(benchmark::State& state, NSString* path) {
    const DemoHost& host = demoHost();
    for (auto _ : state) {
        NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
        NSMutableArray* topLevelObjects = [NSMutableArray array];
        NSDictionary* nameTable =
            [NSDictionary dictionaryWithObjectsAndKeys:host.factory, NSNibOwner, topLevelObjects,
                                                       NSNibTopLevelObjects, nil];
        const BOOL loaded = [NSBundle loadNibFile:path
                                externalNameTable:nameTable
                                         withZone:nullptr];
        if (loaded)
            [topLevelObjects makeObjectsPerformSelector:@selector(release)];
        [pool drain];
        if (!loaded) {
            state.SkipWithError("the nib did not load");
            break;
        }
    }
}
void BareNibLoad(benchmark::State& state) {
    loadBare(state, @VIEW_BUNDLE "/Resources/AUWrapCocoaView.gorm");
}
BENCHMARK(BareNibLoad);
void BareXibLoad(benchmark::State& state) {
    loadBare(state, @HEADLESS_XIB);
}
BENCHMARK(BareXibLoad);

void ViewRequestMemory(benchmark::State& state) {
    const DemoHost& host = demoHost();
    requestAndRelease(host); // what the first request sets up for good is not growth
    const double before = residentKilobytes();
    for (auto _ : state)
        requestAndRelease(host);
    const double growth = residentKilobytes() - before;
    state.counters["rss_growth_kb"] = growth;
    state.counters["rss_growth_kb_per_request"] = growth / static_cast<double>(state.iterations());
}
BENCHMARK(ViewRequestMemory)->Iterations(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
