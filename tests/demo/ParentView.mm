#import "ParentView.h"

#import <AppKit/AppKit.h>

// The test programs run without an autorelease pool of their own; each call brings one.

ParentView::ParentView() : view([[NSView alloc] initWithFrame:NSMakeRect(0, 0, 400, 300)]) {}

ParentView::~ParentView() {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [static_cast<NSView*>(view) release];
    [pool drain];
}

size_t ParentView::subviewCount() const {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const size_t count = [[static_cast<NSView*>(view) subviews] count];
    [pool drain];
    return count;
}

ParentView::Size ParentView::panelSize() const {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSArray* subviews = [static_cast<NSView*>(view) subviews];
    Size size{-1, -1};
    if ([subviews count] == 1) {
        const NSSize frame = [[subviews objectAtIndex:0] frame].size;
        size = {static_cast<int>(frame.width), static_cast<int>(frame.height)};
    }
    [pool drain];
    return size;
}
