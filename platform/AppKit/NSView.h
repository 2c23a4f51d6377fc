// Views: rectangles of a window's content, described by their frame.
#pragma once

#include <Foundation/Foundation.h>

/// How a view's frame follows its superview's size; a bit mask.
typedef NSUInteger NSAutoresizingMaskOptions;
enum : NSAutoresizingMaskOptions {
    NSViewNotSizable = 0,
    NSViewMinXMargin = 1,
    NSViewWidthSizable = 2,
    NSViewMaxXMargin = 4,
    NSViewMinYMargin = 8,
    NSViewHeightSizable = 16,
    NSViewMaxYMargin = 32,
};

@interface NSView : NSObject {
  @private
    NSRect _frame;
    NSAutoresizingMaskOptions _autoresizingMask;
}
/// The designated initializer.
- (instancetype)initWithFrame:(NSRect)frameRect;
/// [self initWithFrame:NSZeroRect].
- (instancetype)init;
- (NSRect)frame;
- (void)setFrame:(NSRect)frame;
/// NSViewNotSizable until set.
- (NSAutoresizingMaskOptions)autoresizingMask;
- (void)setAutoresizingMask:(NSAutoresizingMaskOptions)mask;
/// Whether the view paints every pixel of its frame; NO unless a subclass says otherwise.
- (BOOL)isOpaque;
/// Whether y grows downwards; NO unless a subclass says otherwise.
- (BOOL)isFlipped;
@end
