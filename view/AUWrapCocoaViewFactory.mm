#import "AUWrapCocoaViewFactory.h"

#import "AUWrapCocoaView.h"

@implementation AUWrapCocoaViewFactory

- (unsigned)interfaceVersion {
    return 0;
}

- (NSString *)description {
    return @"Velmaric AUWrap Cocoa";
}

// Every request loads the nib afresh, so every request gets a view of its own. The
// preferred size is ignored: the view takes its size from the editor.
//
// How many references a loaded nib leaves on its top-level objects differs between AppKit's
// loading calls and between AppKit implementations (one for the caller, or none beyond the
// autorelease pool's). Loading with the top-level objects handed back fixes it: the array
// holds them, autoreleased, and the factory takes the one reference it hands over itself.
// Whatever else the nib made goes with the pool.
- (NSView *)uiViewForAudioUnit:(AudioUnit)inAudioUnit withSize:(NSSize)inPreferredSize {
    NSNib *nib = [[NSNib alloc] initWithNibNamed:@"AUWrapCocoaView"
                                          bundle:[NSBundle bundleForClass:[self class]]];
    NSArray *topLevelObjects = nil;
    const BOOL loaded = [nib instantiateWithOwner:self topLevelObjects:&topLevelObjects];
    [nib release];

    AUWrapCocoaView *view = uiViewInstance;
    uiViewInstance = nil;
    // A nib whose class is unknown to the runtime yields a plain NSView in the outlet; it
    // is sent nothing.
    if (!loaded || ![view isKindOfClass:[AUWrapCocoaView class]])
        return nil;
    [view setAU:inAudioUnit];
    return [[view retain] autorelease];
}

@end
