#include <Foundation/NSGeometry.h>

const NSRect NSZeroRect = {{0.0, 0.0}, {0.0, 0.0}};

BOOL NSEqualRects(NSRect a, NSRect b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}
