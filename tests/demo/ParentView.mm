#import "ParentView.h"

#import <AppKit/AppKit.h>

ParentView::ParentView() : view([[NSView alloc] initWithFrame:NSMakeRect(0, 0, 400, 300)]) {}

ParentView::~ParentView() { [static_cast<NSView *>(view) release]; }

size_t ParentView::subviewCount() const { return [[static_cast<NSView *>(view) subviews] count]; }

ParentView::Size ParentView::panelSize() const {
    NSArray *subviews = [static_cast<NSView *>(view) subviews];
    if ([subviews count] != 1)
        return {-1, -1};
    const NSSize size = [[subviews objectAtIndex:0] frame].size;
    return {static_cast<int>(size.width), static_cast<int>(size.height)};
}
