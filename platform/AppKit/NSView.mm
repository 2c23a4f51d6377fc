#include <AppKit/NSView.h>

#include "FrameObserverInternal.h"

@implementation NSView

- (instancetype)initWithFrame:(NSRect)frameRect {
    self = [super init];
    if (self != nil) {
        _frame = frameRect;
    }
    return self;
}

- (instancetype)init {
    return [self initWithFrame:NSZeroRect];
}

- (NSRect)frame {
    return _frame;
}

- (void)setFrame:(NSRect)frame {
    if (NSEqualRects(frame, _frame)) {
        return;
    }
    const NSRect oldFrame = _frame;
    _frame = frame;
    auwrap::notifyFrameChange(self, oldFrame, frame);
}

- (NSAutoresizingMaskOptions)autoresizingMask {
    return _autoresizingMask;
}

- (void)setAutoresizingMask:(NSAutoresizingMaskOptions)mask {
    _autoresizingMask = mask;
}

- (BOOL)isOpaque {
    return NO;
}

- (BOOL)isFlipped {
    return NO;
}

@end
