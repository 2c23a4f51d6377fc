// Points, sizes and rectangles in view coordinates. Usable from plain C and C++.
#pragma once

#include <Foundation/NSObjCRuntime.h>

typedef double CGFloat;

typedef struct CGPoint {
    CGFloat x;
    CGFloat y;
} CGPoint;

typedef struct CGSize {
    CGFloat width;
    CGFloat height;
} CGSize;

typedef struct CGRect {
    CGPoint origin;
    CGSize size;
} CGRect;

typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;

static inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
    NSPoint point = {x, y};
    return point;
}

static inline NSSize NSMakeSize(CGFloat width, CGFloat height) {
    NSSize size = {width, height};
    return size;
}

static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    NSRect rect = {{x, y}, {width, height}};
    return rect;
}

FOUNDATION_EXPORT const NSRect NSZeroRect;

#ifdef __OBJC__
/// YES when origin and size are exactly equal.
FOUNDATION_EXPORT BOOL NSEqualRects(NSRect a, NSRect b);
#endif
