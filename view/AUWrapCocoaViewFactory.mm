#import "AUWrapCocoaViewFactory.h"

#import "AUWrapCocoaView.h"

@implementation AUWrapCocoaViewFactory

- (unsigned)interfaceVersion {
    return 0;
}

- (NSString*)description {
    return @"Velmaric AUWrap Cocoa";
}

// Every request loads the nib afresh, so every request gets a view of its own. The
// preferred size is ignored: the view takes its size from the editor.
//
// The loader hands the top-level objects back and leaves the caller one reference to each,
// which the factory gives up at once: the array keeps them until the pool drains, so what a
// broken nib made goes with the pool. The view is held by a reference of the factory's own,
// whatever the nib says of it, and that reference is the one handed over.
- (NSView*)uiViewForAudioUnit:(AudioUnit)inAudioUnit withSize:(NSSize)inPreferredSize {
    NSMutableArray* topLevelObjects = [NSMutableArray array];
    NSDictionary* nameTable = [NSDictionary
        dictionaryWithObjectsAndKeys:self, NSNibOwner, topLevelObjects, NSNibTopLevelObjects, nil];
    const BOOL loaded = [[NSBundle bundleForClass:[self class]] loadNibFile:@"AUWrapCocoaView"
                                                          externalNameTable:nameTable
                                                                   withZone:nullptr];
    AUWrapCocoaView* view = [uiViewInstance retain];
    uiViewInstance = nil;
    if (loaded)
        [topLevelObjects makeObjectsPerformSelector:@selector(release)];

    // A nib whose class is unknown to the runtime may put a plain NSView in the outlet; a
    // view of another class is sent nothing.
    if (!loaded || ![view isKindOfClass:[AUWrapCocoaView class]]) {
        [view release];
        return nil;
    }
    // Handed to the pool before the component's editor is first called, so that a view
    // whose attach raises goes with the pool rather than nowhere.
    [view autorelease];
    [view setAU:inAudioUnit];
    return view;
}

@end
