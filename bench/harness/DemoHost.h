// The demo component and the real view bundle, loaded as a host loads them, for the view
// benchmarks. Needs DEMO_COMPONENT and VIEW_BUNDLE, the paths of the build's bundles.
#pragma once

#include <AUWrapPlatform/ComponentBundle.h>
#import <AudioUnit/AUCocoaUIView.h>
#include <AudioUnit/AudioUnit.h>
#import <Cocoa/Cocoa.h>

struct DemoHost {
    AudioUnit unit = nullptr;
    id<AUCocoaUIBase> factory = nil;
};

/// Made once for a whole run and never taken down, like a host's loaded plug-ins. Either
/// member is left null when it cannot be had.
inline DemoHost loadDemoHost() {
    DemoHost host;
    AudioComponent component = nullptr;
    if (AUWrapRegisterComponentBundle(DEMO_COMPONENT, &component, nullptr, 0) != noErr ||
        AudioComponentInstanceNew(component, &host.unit) != noErr)
        return host;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSBundle* bundle = [NSBundle bundleWithPath:@VIEW_BUNDLE];
    Class factoryClass = [bundle load] ? [bundle classNamed:@"AUWrapCocoaViewFactory"] : Nil;
    host.factory = [[factoryClass alloc] init];
    [pool drain];
    return host;
}
