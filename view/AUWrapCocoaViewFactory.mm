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
- (NSView *)uiViewForAudioUnit:(AudioUnit)inAudioUnit withSize:(NSSize)inPreferredSize {
    if (![NSBundle loadNibNamed:@"AUWrapCocoaView" owner:self])
        return nil;
    if (uiViewInstance == nil)
        return nil;

    [uiViewInstance setAU:inAudioUnit];
    AUWrapCocoaView *view = uiViewInstance;
    uiViewInstance = nil;
    return [view autorelease];
}

@end
