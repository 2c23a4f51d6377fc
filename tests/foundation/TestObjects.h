// Test classes whose lifetimes the tests can watch.
#pragma once

#include <AppKit/AppKit.h>

#include <vector>

/// Writes its tag into deallocatedTags() when freed.
@interface DeallocRecorder : NSObject {
    int _tag;
}
- (instancetype)initWithTag:(int)tag;
@end

/// The tags of freed recorders, in the order they were freed.
std::vector<int> &deallocatedTags();

/// A view that keeps the list of its live instances, so that a test sees what a nib left.
@interface CountedView : NSView
@end

std::vector<CountedView *> &liveCountedViews();

/// A view that declines to be made: its initializer frees it and answers nil.
@interface DecliningView : NSView
@end
