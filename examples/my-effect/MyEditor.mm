#import "MyEditor.h"

#import <Cocoa/Cocoa.h>

@interface MyEffectPanel : NSView
@end

@implementation MyEffectPanel
- (void)drawRect:(NSRect)dirty {
    [[NSColor colorWithCalibratedRed:0.1 green:0.35 blue:0.3 alpha:1] set];
    NSRectFill([self bounds]);
    [[NSColor orangeColor] set];
    NSRectFill(NSMakeRect(20, 20, NSWidth([self bounds]) - 40, 24));
}
@end

bool MyEditor::getRect(ERect** outRect) {
    *outRect = &rect;
    return true;
}

bool MyEditor::open(void* parent) {
    NSView* view = static_cast<NSView*>(parent);
    if (view == nil)
        return false;
    NSRect frame = NSMakeRect(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    MyEffectPanel* panel = [[MyEffectPanel alloc] initWithFrame:frame];
    [view addSubview:panel];
    panels.push_back(panel);
    if (panels.size() == 1)
        effect.joinSharedTimer();
    return true;
}

// The view closes the editor from its dealloc: leave without asking it for display.
void MyEditor::close() {
    if (panels.empty())
        return;
    NSView* panel = static_cast<NSView*>(panels.front());
    panels.erase(panels.begin());
    [panel removeFromSuperviewWithoutNeedingDisplay];
    [panel release];
    if (panels.empty())
        effect.leaveSharedTimer();
}

void MyEditor::idle() {
    for (void* panel : panels)
        [static_cast<NSView*>(panel) setNeedsDisplay:YES];
}
