#import "CheckedUnit.h"

#include "FoundationTimers.h"

#include <objc/runtime.h>

namespace {

// Where the host's window would put the views; large enough for any of them.
const NSRect kContentFrame = {{0, 0}, {800, 600}};

// See runQueuedFoundationWork in ViewLoading.mm: GNUstep's views leave display work on the
// Foundation loop, which holds them until it runs.
void runQueuedFoundationWork() {
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate distantPast]];
}

} // namespace

CheckedUnit::~CheckedUnit() {
    [content release];
    disposeUnit();
}

bool CheckedUnit::open(const std::string& componentPath, std::string& error) {
    component = componentPath;
    // Before the bundle is loaded, so that none of its NSTimers goes unseen.
    watchFoundationTimers();
    std::string name;
    if (!instantiateFirstComponent(componentPath, unit, name, error) ||
        !loadViewFactoryClass(unit, factoryClass, error))
        return false;
    // The factory's request method lies in the bundle's binary, whatever else the bundle
    // links with.
    IMP request = class_getMethodImplementation(factoryClass, @selector(uiViewForAudioUnit:
                                                                                  withSize:));
    if (!binary.identify(reinterpret_cast<const void*>(request))) {
        error = "cannot tell which binary holds the view factory";
        return false;
    }
    content = [[NSView alloc] initWithFrame:kContentFrame];
    return true;
}

NSView* CheckedUnit::requestView(std::string& error) {
    std::vector<NSView*> made;
    if (unit == nullptr || !makeViews(factoryClass, unit, 1, made, error))
        return nil;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [content addSubview:made.front()];
    runQueuedFoundationWork();
    [pool drain];
    return made.front();
}

void CheckedUnit::takeOut(NSView* view) {
    [view removeFromSuperview];
    runQueuedFoundationWork();
}

void CheckedUnit::releaseView(NSView* view) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    takeOut(view);
    [view release];
    [pool drain];
}

void CheckedUnit::disposeUnit() {
    if (unit != nullptr)
        AudioComponentInstanceDispose(unit);
    unit = nullptr;
}

bool CheckedUnit::renewUnit(std::string& error) {
    disposeUnit();
    std::string name;
    return instantiateFirstComponent(component, unit, name, error);
}

void CheckedUnit::run(CFStringRef mode, CFTimeInterval seconds) const {
    // The Foundation loop is served by the run itself, in the run's mode.
    CFRunLoopRunInMode(mode, seconds, false);
}

CFTimeInterval CheckedUnit::longestPeriod(CFTimeInterval fallback) const {
    CFTimeInterval longest = 0;
    for (const BundleTimer& timer : bundleTimers())
        longest = std::max(longest, timer.interval);
    return longest > 0 ? longest : fallback;
}

bool noBundleTimerLeft(const CheckedUnit& checked, std::string& left) {
    const std::vector<BundleTimer> timers = checked.bundleTimers();
    if (timers.empty())
        return true;
    left = std::to_string(timers.size()) + " timer(s) of the bundle left on the loop (" +
           describeTimers(timers) + ")";
    return false;
}
