#import "EditorPanel.h"

#include "DemoPanelLook.h"

#import <AppKit/AppKit.h>

namespace {

NSColor* colourOf(DemoPanelColour colour) {
    return [NSColor colorWithCalibratedRed:colour.red / 255.0
                                     green:colour.green / 255.0
                                      blue:colour.blue / 255.0
                                     alpha:1.0];
}

} // namespace

// Named for the component: every class shares one registry with the host and other
// components in the process.
@interface DemoEffectPanelView : NSView {
    NSString* name;
    NSString* size;
    NSString* idles;
}
- (void)showContent:(const EditorPanelContent&)content;
- (void)dropDisplayWork;
@end

@implementation DemoEffectPanelView

- (void)dealloc {
    [name release];
    [size release];
    [idles release];
    [super dealloc];
}

- (void)showContent:(const EditorPanelContent&)content {
    [name release];
    name = [[NSString alloc] initWithUTF8String:content.name.c_str()];
    [size release];
    size = [[NSString alloc] initWithFormat:@"%d x %d", content.width, content.height];
    [idles release];
    idles = [[NSString alloc]
        initWithFormat:@"%llu idles", static_cast<unsigned long long>(content.idles)];
    [self setFrame:NSMakeRect(0, 0, content.width, content.height)];
    if ([self window] != nil)
        [self setNeedsDisplay:YES];
    else
        [self dropDisplayWork];
}

// Only a panel in a window is ever drawn. Out of one, GNUstep still queues display work for
// it on the Foundation run loop (when it is added to a view, when its frame changes), which
// a headless host need never run and which would hold the panel until it did.
- (void)dropDisplayWork {
    [[NSRunLoop currentRunLoop] cancelPerformSelectorsWithTarget:self];
}

// Drawn only when the view is in a window on a display.
- (void)drawRect:(NSRect)dirtyRect {
    (void)dirtyRect;
    const NSRect bounds = [self bounds];
    [colourOf(kDemoPanelBodyColour) set];
    NSRectFill(bounds);
    [colourOf(kDemoPanelBandColour) set];
    const CGFloat top = NSMaxY(bounds);
    NSRectFill(NSMakeRect(0, top - kDemoPanelBandHeight, NSWidth(bounds), kDemoPanelBandHeight));

    NSDictionary* title = @{
        NSFontAttributeName : [NSFont boldSystemFontOfSize:16],
        NSForegroundColorAttributeName : colourOf(kDemoPanelTextColour)
    };
    NSDictionary* line = @{
        NSFontAttributeName : [NSFont systemFontOfSize:13],
        NSForegroundColorAttributeName : colourOf(kDemoPanelTextColour)
    };
    const CGFloat left = 12;
    const CGFloat width = kDemoPanelTextMaxWidth - left;
    [name drawInRect:NSMakeRect(left, top - kDemoPanelBandHeight - 28, width, 22)
        withAttributes:title];
    [size drawInRect:NSMakeRect(left, top - kDemoPanelBandHeight - 50, width, 18)
        withAttributes:line];
    [idles drawInRect:NSMakeRect(left, top - kDemoPanelBandHeight - 70, width, 18)
        withAttributes:line];
}

@end

std::unique_ptr<EditorPanel> EditorPanel::addTo(void* parentView,
                                                const EditorPanelContent& content) {
    if (parentView == nullptr)
        return nullptr;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    DemoEffectPanelView* panel = [[DemoEffectPanelView alloc] initWithFrame:NSZeroRect];
    // Its frame follows the editor's and is the editor's own business: a host counting
    // frame changes of views counts its own views' refits, not these.
    [panel setPostsFrameChangedNotifications:NO];
    [panel showContent:content];
    [static_cast<NSView*>(parentView) addSubview:panel];
    if ([panel window] == nil)
        [panel dropDisplayWork];
    [pool drain];
    return std::unique_ptr<EditorPanel>(new EditorPanel(panel));
}

EditorPanel::~EditorPanel() {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    DemoEffectPanelView* panel = static_cast<DemoEffectPanelView*>(view);
    // The editor is closed by a view that is being deallocated. Marking that view for
    // display, as a plain removeFromSuperview does, makes GNUstep queue work on the run loop
    // that names it, and that work would run after the view is gone.
    [panel removeFromSuperviewWithoutNeedingDisplay];
    [panel dropDisplayWork];
    [panel release];
    [pool drain];
}

// Called on every idle: what AppKit autoreleases for it goes at once.
void EditorPanel::show(const EditorPanelContent& content) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [static_cast<DemoEffectPanelView*>(view) showContent:content];
    [pool drain];
}
