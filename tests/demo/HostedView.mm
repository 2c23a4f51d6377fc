#import "HostedView.h"

#import <AudioUnit/AUCocoaUIView.h>
#import <Cocoa/Cocoa.h>

long referencesLeftOnPanelOfReleasedView(AudioUnit unit) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSString* executable = [NSString stringWithUTF8String:VIEW_BUNDLE_EXECUTABLE];
    NSBundle* bundle = [NSBundle bundleWithPath:[executable stringByDeletingLastPathComponent]];
    Class factoryClass = [bundle load] ? [bundle classNamed:@"AUWrapCocoaViewFactory"] : Nil;
    id<AUCocoaUIBase> factory = [[factoryClass alloc] init];
    NSView* panel = nil;
    NSAutoreleasePool* requestPool = [[NSAutoreleasePool alloc] init];
    NSView* view = [factory uiViewForAudioUnit:unit withSize:NSMakeSize(400, 300)];
    if ([[view subviews] count] == 1)
        panel = [[[view subviews] objectAtIndex:0] retain];
    [requestPool drain];
    long references = -1;
    if (panel != nil) {
        references = static_cast<long>([panel retainCount]) - 1;
        [panel release];
    }
    [static_cast<id>(factory) release];
    [pool drain];
    return references;
}
