#include "TestObjects.h"

#include <algorithm>

std::vector<int> &deallocatedTags() {
    static std::vector<int> tags;
    return tags;
}

std::vector<CountedView *> &liveCountedViews() {
    static std::vector<CountedView *> views;
    return views;
}

@implementation DeallocRecorder

- (instancetype)initWithTag:(int)tag {
    self = [super init];
    if (self != nil) {
        _tag = tag;
    }
    return self;
}

- (void)dealloc {
    deallocatedTags().push_back(_tag);
    [super dealloc];
}

@end

@implementation CountedView

- (instancetype)initWithFrame:(NSRect)frameRect {
    self = [super initWithFrame:frameRect];
    if (self != nil) {
        liveCountedViews().push_back(self);
    }
    return self;
}

- (void)dealloc {
    std::vector<CountedView *> &live = liveCountedViews();
    live.erase(std::remove(live.begin(), live.end(), self), live.end());
    [super dealloc];
}

@end

@implementation DecliningView

- (instancetype)initWithFrame:(NSRect)frameRect {
    [self release];
    return nil;
}

@end
